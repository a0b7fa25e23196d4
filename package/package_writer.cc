// Writing a package: the launcher stub, the archive and the trailer.
#include "package/package_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "package/trailer_layout.h"

namespace {

// The reader computes the archive start in unsigned 32-bit arithmetic, so the
// archive must start, and its length must fit, below 4 GiB.
constexpr uint64_t kLimit32 = uint64_t{1} << 32;

// Joins the action, the path and the text for the current errno, e.g. "cannot open /x/stub: No
// such file or directory", so it must be called before any other call can change errno.
std::string systemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + strerror(errno);
}

// Pads the field with zero bytes up to `width`, so `length` must not exceed `width`;
// commandTemplateFits ensures this for the command fields.
void appendField(std::string& out, const char* data, size_t length, size_t width) {
  out.append(data, length);
  out.append(width - length, '\0');
}

// Opens the regular file at `path` for reading and gives its size.
int openRegular(const std::string& path, uint64_t& size, std::string& error) {
  // Returns the open descriptor, or -1 with `error` set; on the non-regular path the descriptor is
  // closed here, so the caller closes only what it got back.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = systemError("cannot open", path);
    return -1;
  }
  // fstat works on the opened descriptor, so the type and size belong to the file that will be
  // read; a directory opens read-only without error and is refused only by S_ISREG.
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = path + " is not a regular file";
    close(fd);
    return -1;
  }
  size = static_cast<uint64_t>(status.st_size);
  return fd;
}

// Appends exactly `size` bytes, the whole of `in`, to `out`.
bool appendAll(int in, const std::string& inPath, uint64_t size, int out,
               const std::string& outPath, std::string& error) {
  // Reads until end of file instead of counting down `size`, so a file that grew or shrank since
  // its fstat ends with `copied` different from `size` and is refused.
  uint64_t copied = 0;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = systemError("cannot read", inPath);
      return false;
    }
    if (n == 0) break;
    if (!writeAll(out, buffer, static_cast<size_t>(n))) {
      error = systemError("cannot write", outPath);
      return false;
    }
    copied += static_cast<uint64_t>(n);
  }
  if (copied != size) {
    error = inPath + " changed while it was being read";
    return false;
  }
  return true;
}

// Writes stub, archive and trailer to `out`.
bool writeContent(const PackageSources& sources, int stub, uint64_t stubSize, int archive,
                  uint64_t archiveSize, int out, const std::string& outPath,
                  std::string& error) {
  // Stub first, then archive, then trailer: the reader finds the archive by subtracting its length
  // from where the main command field starts, so nothing may come between archive and trailer.
  if (!appendAll(stub, sources.stubPath, stubSize, out, outPath, error) ||
      !appendAll(archive, sources.archivePath, archiveSize, out, outPath, error)) {
    return false;
  }
  // The cast cannot lose bits because writePackage refuses archives of 4 GiB or more before
  // calling here.
  std::string trailer =
      buildTrailer(sources.mainCommand, sources.hasExtraCommand ? &sources.extraCommand : nullptr,
                   static_cast<uint32_t>(archiveSize));
  // The mode is set on the temporary file, which mkostemp creates with mode 0600, so the renamed
  // package is already 0755.
  if (!writeAll(out, trailer.data(), trailer.size()) || fchmod(out, 0755) != 0) {
    error = systemError("cannot write", outPath);
    return false;
  }
  return true;
}

// "pkg" gives ".", "/pkg" gives "/", "a/b/pkg" gives "a/b".
std::string directoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Exactly 256 bytes is allowed: the field then has no closing zero, and the reader's strnlen stops
// at the field's end. A zero byte is refused because the reader would cut the template there.
bool commandTemplateFits(const std::string& text, std::string& error) {
  if (text.size() > static_cast<size_t>(kCommandFieldSize)) {
    error = "command template is " + std::to_string(text.size()) + " bytes long, at most " +
            std::to_string(kCommandFieldSize) + " are allowed";
    return false;
  }
  if (text.find('\0') != std::string::npos) {
    error = "command template holds a zero byte";
    return false;
  }
  return true;
}

// Field order: main command, 4-byte big-endian length (5000 becomes 00 00 13 88), optional
// extra-tool marker and command, version marker and version text: 300 bytes without the extra
// section, 588 with it.
std::string buildTrailer(const std::string& mainCommand, const std::string* extraCommand,
                         uint32_t archiveLength) {
  std::string out;
  out.reserve(static_cast<size_t>(kTrailerWithExtraToolSize));
  appendField(out, mainCommand.data(), mainCommand.size(), kCommandFieldSize);
  const char length[kArchiveLengthFieldSize] = {
      static_cast<char>(archiveLength >> 24), static_cast<char>(archiveLength >> 16),
      static_cast<char>(archiveLength >> 8), static_cast<char>(archiveLength)};
  out.append(length, sizeof length);
  // One buffer serves both markers; each prepare call fills it again before it is appended.
  char marker[kMarkerFieldSize];
  if (extraCommand != nullptr) {
    prepareExtraToolMarker(marker);
    out.append(marker, sizeof marker);
    appendField(out, extraCommand->data(), extraCommand->size(), kCommandFieldSize);
  }
  prepareVersionMarker(marker);
  out.append(marker, sizeof marker);
  appendField(out, kLayoutVersion, strlen(kLayoutVersion), kLayoutVersionFieldSize);
  return out;
}

int writePackage(const PackageSources& sources, const std::string& outputPath,
                 std::string& error) {
  // Templates are checked before anything is opened or created, and the "main " or "extra " prefix
  // tells which one failed, e.g. "main command template holds a zero byte".
  if (!commandTemplateFits(sources.mainCommand, error)) {
    error = "main " + error;
    return -1;
  }
  if (sources.hasExtraCommand && !commandTemplateFits(sources.extraCommand, error)) {
    error = "extra " + error;
    return -1;
  }
  uint64_t stubSize = 0;
  uint64_t archiveSize = 0;
  int stub = openRegular(sources.stubPath, stubSize, error);
  if (stub < 0) return -1;
  int archive = openRegular(sources.archivePath, archiveSize, error);
  if (archive < 0) {
    close(stub);
    return -1;
  }
  // Stays -1 unless every step, the rename included, succeeds.
  int result = -1;
  if (stubSize >= kLimit32) {
    error = "launcher stub " + sources.stubPath + " is 4 GiB or larger";
  } else if (archiveSize >= kLimit32) {
    error = "archive " + sources.archivePath + " is 4 GiB or larger";
  } else {
    // The temporary file sits in the output's own directory, so the rename stays within one file
    // system and replaces an existing package in one step; for "pkg" it becomes "./.pkg.XXXXXX",
    // with the X's filled in by mkostemp.
    std::string temporary =
        directoryOf(outputPath) + "/." + lastComponent(outputPath) + ".XXXXXX";
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
      error = systemError("cannot write", outputPath);
    } else {
      bool ok = writeContent(sources, stub, stubSize, archive, archiveSize, out, temporary, error);
      // close can report a failed write; its message is used only when nothing failed before, so
      // the first error is the one reported.
      if (close(out) != 0 && ok) {
        error = systemError("cannot write", temporary);
        ok = false;
      }
      // A rename onto a directory fails here, e.g. with "Is a directory", after the temporary file
      // was fully written.
      if (ok && rename(temporary.c_str(), outputPath.c_str()) != 0) {
        error = systemError("cannot write", outputPath);
        ok = false;
      }
      if (ok) {
        result = 0;
      } else {
        // Every failure after mkostemp removes the temporary file, so a refused write leaves the
        // directory as it was.
        unlink(temporary.c_str());
      }
    }
  }
  close(archive);
  close(stub);
  return result;
}
