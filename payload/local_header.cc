// The local header that precedes an entry's data in the archive.
#include "payload/local_header.h"

#include "common/file_io.h"

bool localNameMatches(unzFile archive, int archiveFd, const std::string& name) {
  // Right after opening, the stream stands at the first byte of the entry's
  // data, which follows the local name and the local extra field.
  ZPOS64_T dataStart = unzGetCurrentFileZStreamPos64(archive);
  int extraLength = unzGetLocalExtrafield(archive, nullptr, 0);
  if (extraLength < 0 || dataStart < name.size() + static_cast<ZPOS64_T>(extraLength)) {
    return false;
  }
  ZPOS64_T nameStart = dataStart - static_cast<ZPOS64_T>(extraLength) - name.size();
  std::string local(name.size(), '\0');
  return readAt(archiveFd, static_cast<int64_t>(nameStart), &local[0], local.size()) ==
             local.size() &&
         local == name;
}
