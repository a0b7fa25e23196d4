// Fresh directories for tests, and small file helpers.
#include "tests/support/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/file_io.h"
#include "workarea/remove_tree.h"

ScratchDir::ScratchDir() {
  const char* tmp = getenv("TMPDIR");
  // TMPDIR is used only when it is set and non-empty; otherwise /tmp is the base.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/sfx_test_XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) {
    char resolved[4096];
    // The path is resolved so it matches what a program started inside it reports as its
    // directory, for example when the base is a symbolic link.
    path_ = realpath(pattern.c_str(), resolved) != nullptr ? resolved : pattern;
  }
}

ScratchDir::~ScratchDir() {
  if (!path_.empty()) removeTree(path_);
}

void writeFile(const std::string& path, const std::string& content, int mode) {
  // Unlinking first makes open create a new file instead of rewriting an existing one, even a
  // read-only one.
  unlink(path.c_str());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The mode given to open is reduced by the umask; fchmod sets it exactly, so 0755 stays 0755
  // under umask 077.
  fchmod(fd, static_cast<mode_t>(mode));
  close(fd);
}

std::string readFile(const std::string& path) {
  std::string content;
  readWholeFile(path, content);
  return content;
}

bool pathExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

std::string incompressibleBytes(size_t size) {
  std::string bytes(size, '\0');
  // The seed is fixed, so every call yields the same bytes: the low byte of each xorshift32 step.
  uint32_t state = 2463534242u;  // xorshift32
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

std::set<std::string> listDir(const std::string& dir) {
  std::set<std::string> names;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return names;
  while (struct dirent* entry = readdir(handle)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      names.insert(entry->d_name);
    }
  }
  closedir(handle);
  return names;
}

bool waitForPath(const std::string& path, int seconds) {
  // There are 200 checks of 5 ms per second: 20 seconds gives 4000 checks, plus one last check
  // after the loop.
  for (int round = 0; round < seconds * 200; ++round) {
    if (pathExists(path)) return true;
    usleep(5000);
  }
  return pathExists(path);
}

std::set<std::string> launcherTempDirs() {
  std::set<std::string> found;
  // Always looks in /tmp, whatever TMPDIR says; rfind at position 0 is a prefix test.
  for (const std::string& name : listDir("/tmp")) {
    if (name.rfind("sfxter_", 0) == 0) found.insert(name);
  }
  return found;
}
