// Creating the missing parent directories of an extracted file.
#include "payload/directory_path.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

constexpr mode_t kDirectoryMode = 0775;
constexpr int kNoMemory = -104;  // the unzip interface's code for an internal failure

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

int makeDirectoryPath(const char* path) {
  if (*path == '\0') return 0;
  size_t length = strlen(path);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy == nullptr) {
    std::printf("Error allocating memory\n");
    return kNoMemory;
  }
  memcpy(copy, path, length + 1);
  if (copy[length - 1] == '/') copy[--length] = '\0';
  if (mkdir(copy, kDirectoryMode) == 0) {
    free(copy);
    return 1;
  }
  // Starting at the second character keeps a leading separator from giving
  // an empty level; a copy left empty is a single level of its own.
  for (size_t i = length == 0 ? 0 : 1;; ++i) {
    if (i < length && !isSeparator(copy[i])) continue;
    char separator = copy[i];
    copy[i] = '\0';
    // Existing levels fail with EEXIST and are passed over.
    if (mkdir(copy, kDirectoryMode) != 0 && errno == ENOENT) {
      std::printf("couldn't create directory %s\n", copy);
      free(copy);
      return 0;
    }
    if (i >= length) {
      free(copy);
      return 1;
    }
    copy[i] = separator;
  }
}
