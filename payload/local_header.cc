// The local header that precedes an entry's data in the archive.
#include "payload/local_header.h"

#include <errno.h>
#include <unistd.h>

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
  size_t done = 0;
  while (done < local.size()) {
    ssize_t n = pread(archiveFd, &local[done], local.size() - done,
                      static_cast<off_t>(nameStart + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return local == name;
}
