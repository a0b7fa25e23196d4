// Fuzzes archive extraction with arbitrary archive bytes. The target
// directory sits three levels below the scratch directory, and nothing may
// appear anywhere but inside it; nothing inside it may be a symbolic link.
#include <dirent.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz/fuzz_files.h"
#include "payload/extract.h"
#include "workarea/remove_tree.h"

namespace {

std::string gRoot;
char gStartDir[PATH_MAX];

// `dir` holds exactly the one entry `only` (and, at the root, the archive).
void expectOnly(const std::string& dir, const char* only, const char* alsoAllowed) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) abort();
  while (struct dirent* entry = readdir(handle)) {
    const char* name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strcmp(name, only) == 0) continue;
    if (alsoAllowed != nullptr && strcmp(name, alsoAllowed) == 0) continue;
    abort();
  }
  closedir(handle);
}

void expectNoLinks(const std::string& dir) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return;
  while (struct dirent* entry = readdir(handle)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    std::string path = dir + "/" + entry->d_name;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISLNK(status.st_mode)) abort();
    if (S_ISDIR(status.st_mode)) expectNoLinks(path);
  }
  closedir(handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gRoot = makeFuzzScratchDir("extract");
  if (getcwd(gStartDir, sizeof gStartDir) == nullptr) abort();
  for (const char* level : {"/a", "/a/b", "/a/b/c"}) {
    if (mkdir((gRoot + level).c_str(), 0755) != 0) abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = gRoot + "/archive.zip";
  const std::string target = gRoot + "/a/b/c/target";
  writeFuzzInput(archive, data, size);
  if (mkdir(target.c_str(), 0755) != 0) abort();
  extractArchive(archive, target);
  if (chdir(gStartDir) != 0) abort();

  expectOnly(gRoot, "a", "archive.zip");
  expectOnly(gRoot + "/a", "b", nullptr);
  expectOnly(gRoot + "/a/b", "c", nullptr);
  expectOnly(gRoot + "/a/b/c", "target", nullptr);
  expectNoLinks(target);
  // Directories are always made searchable and writable by their owner, so
  // everything can be removed whatever modes the entries carried.
  removeTree(target);
  return 0;
}
