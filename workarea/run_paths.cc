// The places a run works in.
#include "workarea/run_paths.h"

#include <errno.h>     // errno, EEXIST
#include <limits.h>    // PATH_MAX
#include <stdlib.h>    // mkdtemp, realpath, setenv
#include <string.h>    // strerror
#include <sys/stat.h>  // stat, mkdir
#include <sys/statvfs.h>  // statvfs, ST_NOEXEC
#include <unistd.h>    // getcwd, readlink

#include <cstdio>

#include "workarea/remove_tree.h"

namespace {

constexpr size_t kPathBufferSize = 1024;  // currentDir and selfPath hold at most 1023 bytes

// The payload is started from the base directory's file system; one mounted
// "noexec" would only make the shell answer "Permission denied" after the
// whole archive was unpacked. Such a directory is refused up front.
bool refuseNoExecDirectory(const RunOptions& options, const std::string& dir) {
  const bool runsPayload = !options.extractOnly || options.noExtractList;
  struct statvfs fileSystem;
  if (!runsPayload || statvfs(dir.c_str(), &fileSystem) != 0 ||
      (fileSystem.f_flag & ST_NOEXEC) == 0) {
    return false;
  }
  std::fprintf(stderr, "-E- %s is on a file system that does not allow programs to run\n",
               dir.c_str());
  return true;
}

}  // namespace

int initRunPaths(RunOptions& options, const std::string& invocationName) {
  options.deviceText.clear();
  char buffer[kPathBufferSize] = {};
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    std::fputs("-E- Failed to get CWD.", stderr);
    return LauncherFailure;
  }
  options.currentDir = buffer;

  char link[kPathBufferSize] = {};
  ssize_t length = readlink("/proc/self/exe", link, sizeof link - 1);
  // A target that fills the whole buffer may have been cut: treat it as unreadable.
  if (length > 0 && static_cast<size_t>(length) < sizeof link - 1) {
    options.selfPath.assign(link, static_cast<size_t>(length));
  } else if (!invocationName.empty() && invocationName[0] == '/') {
    options.selfPath = invocationName;
  } else {
    options.selfPath = options.currentDir + "/" + invocationName;
  }

  options.extractDirGiven = false;
  options.extractOnly = false;
  options.helpRequested = false;
  options.versionRequested = false;
  options.queryRequested = false;
  options.noExtractList = false;
  return 0;
}

int prepareBaseDir(const RunOptions& options, std::string& tempRoot, std::string& baseDir) {
  if (!options.extractDirGiven) {
    tempRoot = "/tmp";
    if (refuseNoExecDirectory(options, tempRoot)) return -1;
    char pattern[] = "/tmp/sfxter_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::fputs("-E- Failed to create temporary directory\n", stderr);
      return -1;
    }
    baseDir = pattern;
    return 0;
  }
  const std::string& dir = options.extractDir;
  struct stat status;
  if (stat(dir.c_str(), &status) != 0) {
    std::fprintf(stderr, "-E- Failed to access directory %s: %s\n", dir.c_str(),
                 strerror(errno));
    return -1;
  }
  if (!S_ISDIR(status.st_mode)) {
    std::fprintf(stderr, "-E- %s is not a directory\n", dir.c_str());
    return -1;
  }
  if (refuseNoExecDirectory(options, dir)) return -1;
  tempRoot = dir;
  baseDir = dir;
  return 0;
}

std::string makeAbsolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

int createTargetDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno != EEXIST) return errno;
  removeTree(path);
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  return errno;
}

int setTempVariable(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : -1;
}
