// Reporting what a launcher would find in a package, and checking its archive.
#include "tools/package_inspect.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "common/file_io.h"
#include "launcher/run_state.h"
#include "package/trailer.h"
#include "package/trailer_layout.h"

namespace {

const char kTool[] = "kor_fwsfx_gen";

// The archive as it lies inside the package, presented to minizip as a file
// of its own: offsets count from the archive's first byte, as they do in the
// copy that the launcher makes.
struct ArchiveWindow {
  int fd;
  uint64_t start;
  uint64_t length;
};

struct WindowStream {
  const ArchiveWindow* window;
  uint64_t position;
  bool failed;
};

voidpf windowOpen(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  return new WindowStream{static_cast<const ArchiveWindow*>(opaque), 0, false};
}

uLong windowRead(voidpf, voidpf stream, void* buffer, uLong size) {
  WindowStream* s = static_cast<WindowStream*>(stream);
  uint64_t left = s->window->length - s->position;
  size_t wanted = static_cast<size_t>(size < left ? size : left);
  size_t got = readAt(s->window->fd, static_cast<int64_t>(s->window->start + s->position),
                      buffer, wanted);
  if (got < wanted) s->failed = true;
  s->position += got;
  return static_cast<uLong>(got);
}

uLong windowWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T windowTell(voidpf, voidpf stream) { return static_cast<WindowStream*>(stream)->position; }

long windowSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  WindowStream* s = static_cast<WindowStream*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? s->position
                  : origin == ZLIB_FILEFUNC_SEEK_END ? s->window->length
                                                     : 0;
  uint64_t target = base + offset;
  if (target > s->window->length) return -1;
  s->position = target;
  return 0;
}

int windowClose(voidpf, voidpf stream) {
  delete static_cast<WindowStream*>(stream);
  return 0;
}

int windowError(voidpf, voidpf stream) { return static_cast<WindowStream*>(stream)->failed; }

bool fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
  return false;
}

// Reads the current entry whole; unzip checks its CRC when it is closed.
bool checkEntry(unzFile zip, const std::string& name, uint64_t expectedSize) {
  if (unzOpenCurrentFilePassword(zip, nullptr) != UNZ_OK) {
    return fail("entry " + name + ": cannot be opened");
  }
  std::vector<char> buffer(64 * 1024);
  uint64_t total = 0;
  int n;
  while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    total += static_cast<uint64_t>(n);
  }
  int closed = unzCloseCurrentFile(zip);
  if (n < 0) return fail("entry " + name + ": damaged data (unzip error " + std::to_string(n) +
                            ")");
  if (closed == UNZ_CRCERROR) return fail("entry " + name + ": CRC mismatch");
  if (closed != UNZ_OK) return fail("entry " + name + ": cannot be read");
  if (total != expectedSize) return fail("entry " + name + ": size mismatch");
  return true;
}

bool listEntries(const std::string& packagePath, const ArchiveWindow& window) {
  zlib_filefunc64_def functions = {windowOpen,  windowRead,  windowWrite, windowTell,
                                   windowSeek,  windowClose, windowError,
                                   const_cast<ArchiveWindow*>(&window)};
  unzFile zip = unzOpen2_64(packagePath.c_str(), &functions);
  if (zip == nullptr) return fail("the archive in " + packagePath + " is not a readable ZIP");
  unz_global_info64 global;
  bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK ||
            fail("the archive in " + packagePath + " is not a readable ZIP");
  if (ok) std::printf("entries: %" PRIu64 "\n", static_cast<uint64_t>(global.number_entry));
  for (uint64_t i = 0; ok && i < global.number_entry; ++i) {
    if (i > 0 && unzGoToNextFile(zip) != UNZ_OK) {
      ok = fail("the archive's directory in " + packagePath + " is damaged");
      break;
    }
    unz_file_info64 info;
    char name[65536];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      ok = fail("the archive's directory in " + packagePath + " is damaged");
      break;
    }
    const tm_unz& t = info.tmu_date;
    std::printf("entry: %06lo %" PRIu64 " %04u-%02u-%02u %02u:%02u:%02u %s\n",
                static_cast<unsigned long>(info.external_fa >> 16),
                static_cast<uint64_t>(info.uncompressed_size), t.tm_year, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, escapeForLine(name).c_str());
    ok = checkEntry(zip, name, info.uncompressed_size);
  }
  unzClose(zip);
  return ok;
}

}  // namespace

std::string escapeForLine(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7f) {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int inspectPackage(const std::string& packagePath) {
  int fd = open(packagePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail("cannot open " + packagePath + ": " + strerror(errno));
    return 1;
  }
  ExtraCommands.clear();
  TrailerFindings found;
  if (readTrailer(fd, packagePath, found) != 0) {
    close(fd);
    fail(packagePath + " holds no valid package trailer");
    return 1;
  }
  const int64_t commandStart = found.fileSize - static_cast<int64_t>(found.trailingBytes) -
                               kVersionBlockSize - found.extraToolSectionSize - kMainSectionSize;
  if (found.archiveStart + static_cast<int64_t>(found.archiveLength) != commandStart) {
    close(fd);
    fail("the archive length in " + packagePath + " (" + std::to_string(found.archiveLength) +
         ") does not match the bytes before its trailer");
    return 1;
  }
  std::printf("package: %s\n", escapeForLine(packagePath).c_str());
  std::printf("file size: %" PRId64 "\n", found.fileSize);
  std::printf("stub size: %" PRId64 "\n", found.archiveStart);
  std::printf("archive offset: %" PRId64 "\n", found.archiveStart);
  std::printf("archive length: %" PRIu32 "\n", found.archiveLength);
  std::printf("trailing bytes: %" PRIu64 "\n", found.trailingBytes);
  std::printf("main command: %s\n", escapeForLine(found.mainCommand).c_str());
  for (const std::string& extra : ExtraCommands) {
    std::printf("extra command: %s\n", escapeForLine(extra).c_str());
  }
  ArchiveWindow window = {fd, static_cast<uint64_t>(found.archiveStart), found.archiveLength};
  bool ok = listEntries(packagePath, window);
  close(fd);
  if (!ok) return 1;
  std::printf("check: ok\n");
  return 0;
}
