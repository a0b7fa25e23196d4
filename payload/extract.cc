// Unpacking the archive copy into the target directory through minizip's
// classic unzip interface.
#include "payload/extract.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include <minizip/unzip.h>

#include "common/interrupts.h"
#include "payload/archive_file.h"
#include "payload/extract_entry.h"

namespace {

// The archive path may have lost its extension; the second try appends it to
// at most this much of the path.
constexpr size_t kSecondNameLength = 255;
// One buffer for every entry: large enough that writes are few and large,
// fixed so that memory does not grow with the entries.
constexpr size_t kCopyBufferSize = 256 * 1024;
constexpr int kFailed = 1;

// Read through pread(2) rather than stdio: minizip seeks before every read,
// which costs stdio a system call and a refill of its buffer each time.
// `openedPath` is set to the name under which the archive opened.
unzFile openArchive(const std::string& archivePath, std::string& openedPath) {
  zlib_filefunc64_def functions;
  fillDescriptorFileFunctions(functions);
  openedPath = archivePath;
  unzFile archive = unzOpen2_64(openedPath.c_str(), &functions);
  if (archive != nullptr) return archive;
  openedPath = archivePath.substr(0, kSecondNameLength) + ".zip";
  return unzOpen2_64(openedPath.c_str(), &functions);
}

// Makes `targetDir` the current directory. A symbolic link (or anything else
// that is no directory) standing in its place is not followed: that returns
// -1. Any other failure ends the process with status 255.
int enterTargetDir(const std::string& targetDir) {
  // O_PATH: entering needs search permission only, as chdir does.
  int fd = open(targetDir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
    std::printf("Error changing into %s, aborting\n", targetDir.c_str());
    return -1;
  }
  if (fd < 0 || fchdir(fd) != 0) {
    std::printf("Error changing into %s, aborting\n", targetDir.c_str());
    std::exit(-1);
  }
  close(fd);
  return 0;
}

// Extracts the entries in the order of the central directory. Returns 0 when
// every entry was extracted, kFailed otherwise.
int extractAllEntries(unzFile archive, const CopyBuffer& buffer, int archiveFd) {
  bool failed = false;
  unz_global_info64 global = {};
  int code = unzGetGlobalInfo64(archive, &global);
  if (code != UNZ_OK) {
    std::printf("error %d with zipfile in unzGetGlobalInfo \n", code);
    failed = true;
  }
  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    // A run being stopped by a signal unpacks no further entry.
    if (pendingInterrupt() != 0) return kFailed;
    int result = extractCurrentEntry(archive, buffer, archiveFd);
    if (result != 0) failed = true;
    if (result < 0) break;
    if (i + 1 < global.number_entry) {
      code = unzGoToNextFile(archive);
      if (code != UNZ_OK) {
        std::printf("error %d with zipfile in unzGoToNextFile\n", code);
        failed = true;
        break;
      }
    }
  }
  return failed ? kFailed : 0;
}

}  // namespace

int extractArchive(const std::string& archivePath, const std::string& targetDir) {
  // Opened before the directory changes, so a relative path still counts
  // from the caller's directory.
  std::string openedPath;
  unzFile archive = openArchive(archivePath, openedPath);
  if (archive == nullptr) return kFailed;
  // A second descriptor for checking local headers against the central
  // directory, opened before the directory changes.
  int headerFd = open(openedPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (headerFd < 0 || enterTargetDir(targetDir) != 0) {
    if (headerFd >= 0) close(headerFd);
    unzClose(archive);
    return kFailed;
  }
  std::unique_ptr<char[]> data(new (std::nothrow) char[kCopyBufferSize]);
  int result = kFailed;
  if (data) {
    result = extractAllEntries(archive, CopyBuffer{data.get(), kCopyBufferSize}, headerFd);
  } else {
    std::printf("Error allocating memory\n");
  }
  close(headerFd);
  unzClose(archive);
  return result;
}
