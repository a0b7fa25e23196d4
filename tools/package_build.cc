// Building a package from payload files or a ready ZIP archive.
#include "tools/package_build.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "package/package_writer.h"
#include "package/zip_writer.h"

namespace {

const char kTool[] = "kor_fwsfx_gen";

// Prints the message and yields exit status 1.
int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
  return 1;
}

std::string lastComponent(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "pkg.bin" gives ".", "/pkg" gives "/", and "out/pkg.bin" gives "out".
std::string directoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// One archive entry per input file, in the order given.
int collectEntries(const std::vector<std::string>& files, std::vector<ZipEntry>& entries) {
  std::set<std::string> names;
  for (const std::string& file : files) {
    struct stat status;
    // stat follows symbolic links, so a link to a regular file is accepted and stored with the
    // target's mode and time.
    if (stat(file.c_str(), &status) != 0) {
      return fail("cannot read " + file + ": " + strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) return fail(file + " is not a regular file");
    ZipEntry entry;
    entry.name = lastComponent(file);
    // Names must be unique once directories are stripped: "a/fw.img" and "b/fw.img" are refused
    // together.
    if (!names.insert(entry.name).second) {
      return fail("more than one input would be stored as " + entry.name);
    }
    entry.sourcePath = file;
    // Keeps the file-type bits along with the permission, setuid, setgid and sticky bits.
    entry.unixMode = static_cast<uint32_t>(status.st_mode & (S_IFMT | 07777));
    entry.modifiedTime = status.st_mtime;
    entries.push_back(entry);
  }
  return 0;
}

}  // namespace

int buildPackage(const BuildRequest& request) {
  std::string error;
  // Both templates are checked before any file is touched; the error text is prefixed with "main "
  // or "extra ".
  if (!commandTemplateFits(request.mainCommand, error)) return fail("main " + error);
  if (request.hasExtraCommand && !commandTemplateFits(request.extraCommand, error)) {
    return fail("extra " + error);
  }
  PackageSources sources;
  sources.stubPath = request.stubPath;
  sources.mainCommand = request.mainCommand;
  sources.hasExtraCommand = request.hasExtraCommand;
  sources.extraCommand = request.extraCommand;
  // With -z the given archive goes straight into the package, and no temporary file is made.
  if (!request.zipPath.empty()) {
    sources.archivePath = request.zipPath;
    if (writePackage(sources, request.outputPath, error) != 0) return fail(error);
    return 0;
  }

  std::vector<ZipEntry> entries;
  if (collectEntries(request.files, entries) != 0) return 1;
  // The archive is built beside the output, where the package will be written anyway.
  std::string zipPath = directoryOf(request.outputPath) + "/." +
                        lastComponent(request.outputPath) + ".zip.XXXXXX";
  // mkostemp fills in the XXXXXX and creates the file, which reserves the name; "out/pkg.bin"
  // gives "out/.pkg.bin.zip.XXXXXX". The file is closed at once because writeZipArchive writes by
  // path.
  int fd = mkostemp(zipPath.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot write " + request.outputPath + ": " + strerror(errno));
  close(fd);
  int status = 0;
  if (writeZipArchive(zipPath, entries, error) != 0) {
    status = fail(error);
  } else {
    sources.archivePath = zipPath;
    if (writePackage(sources, request.outputPath, error) != 0) status = fail(error);
  }
  // The temporary archive is removed whether the build succeeded or not.
  unlink(zipPath.c_str());
  return status;
}
