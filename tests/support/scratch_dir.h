// Fresh directories for tests, and small file helpers.
#ifndef TESTS_SUPPORT_SCRATCH_DIR_H_
#define TESTS_SUPPORT_SCRATCH_DIR_H_

#include <set>
#include <string>

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + name.
  std::string at(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Writes `content` to `path` (replacing it) with the given mode.
void writeFile(const std::string& path, const std::string& content, int mode = 0644);
/// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
bool pathExists(const std::string& path);
/// `size` pseudo-random bytes, the same on every call: data deflate cannot shrink.
std::string incompressibleBytes(size_t size);
/// Names in `dir` (without "." and ".."), sorted.
std::set<std::string> listDir(const std::string& dir);
/// Waits until `path` exists (true) or about `seconds` have passed (false).
bool waitForPath(const std::string& path, int seconds = 20);
/// The launcher's temporary base directories now present in /tmp.
std::set<std::string> launcherTempDirs();

#endif  // TESTS_SUPPORT_SCRATCH_DIR_H_
