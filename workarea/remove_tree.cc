// Recursive removal of the launcher's work files, done in-process: no shell,
// and every step works on file descriptors so that a symbolic link swapped in
// during the removal is removed as a link and never followed.
#include "workarea/remove_tree.h"

#include <dirent.h>    // fdopendir, readdir
#include <errno.h>
#include <fcntl.h>     // openat, O_* flags
#include <string.h>    // strerror, strcmp
#include <sys/stat.h>  // fstatat, lstat
#include <unistd.h>    // unlinkat, close

#include <cstdio>
#include <vector>

namespace {

void reportFailure(const std::string& path, int error) {
  std::fprintf(stderr, "-E- Failed to remove %s: %s\n", path.c_str(), strerror(error));
}

bool removeEntryAt(int parentFd, const std::string& name, const std::string& path);

// Removes everything inside the open directory `dirFd` (which it closes).
bool removeContents(int dirFd, const std::string& dirPath) {
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    reportFailure(dirPath, errno);
    close(dirFd);
    return false;
  }
  // Names are collected first so that removing them does not disturb the walk.
  std::vector<std::string> names;
  errno = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  bool ok = true;
  if (errno != 0) {
    reportFailure(dirPath, errno);
    ok = false;
  }
  for (const std::string& name : names) {
    ok = removeEntryAt(dirfd(dir), name, dirPath + "/" + name) && ok;
  }
  closedir(dir);
  return ok;
}

bool removeEntryAt(int parentFd, const std::string& name, const std::string& path) {
  if (unlinkat(parentFd, name.c_str(), 0) == 0) return true;
  int error = errno;
  if (error == ENOENT) return true;
  if (error != EISDIR && error != EPERM) {
    reportFailure(path, error);
    return false;
  }
  int childFd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (childFd < 0) {
    // Not a directory after all (EPERM on a protected file, say).
    reportFailure(path, errno == ENOTDIR || errno == ELOOP ? error : errno);
    return false;
  }
  bool ok = removeContents(childFd, path);
  if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    reportFailure(path, errno);
    return false;
  }
  return ok;
}

}  // namespace

int removeTree(const std::string& path) {
  if (path.empty() || path == "/") return 0;
  // Split into parent and last component so that the last component, too, is
  // handled without following a link.
  std::string::size_type slash = path.find_last_not_of('/');
  if (slash == std::string::npos) return 0;  // only slashes: the root itself
  std::string trimmed = path.substr(0, slash + 1);
  std::string::size_type cut = trimmed.rfind('/');
  std::string parent = cut == std::string::npos ? "." : (cut == 0 ? "/" : trimmed.substr(0, cut));
  std::string name = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
  if (name == "." || name == "..") {
    // No single entry to unlink: empty the directory, then remove it by path.
    int dirFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
      if (errno == ENOENT) return 0;
      reportFailure(path, errno);
      return -1;
    }
    bool ok = removeContents(dirFd, path);
    if (rmdir(path.c_str()) != 0 && errno != ENOENT) {
      reportFailure(path, errno);
      ok = false;
    }
    return ok ? 0 : -1;
  }
  int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    if (errno == ENOENT) return 0;
    reportFailure(path, errno);
    return -1;
  }
  bool ok = removeEntryAt(parentFd, name, path);
  close(parentFd);
  return ok ? 0 : -1;
}
