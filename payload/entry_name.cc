// Checks on archive entry names, made before anything is written for them.
#include "payload/entry_name.h"

bool entryNameStaysInside(const std::string& name) {
  if (name.find('\0') != std::string::npos) return false;
  if (!name.empty() && name[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find('/', start);
    size_t length = (end == std::string::npos ? name.size() : end) - start;
    if (name.compare(start, length, "..") == 0) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool isDirectoryEntryName(const std::string& name) {
  return name.empty() || name.back() == '/' || name.back() == '\\';
}
