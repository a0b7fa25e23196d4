// Finding and reading the trailer at the end of a package file.
#ifndef PACKAGE_TRAILER_H_
#define PACKAGE_TRAILER_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

/// Scans `fd` backwards from `start` (file size - 32) down to position 1 for
/// the version marker field and checks the layout version behind the first
/// match. `trailingCount` (0 on entry) grows by one for each position that did
/// not match; on success it ends as the number of bytes behind the version
/// block. Returns false after a message on stderr naming `selfPath`.
bool findVersionBlock(int fd, int64_t start, uint64_t& trailingCount, const std::string& selfPath);

/// Looks for an extra-tool section at `position` (E - 328). Sets `sectionSize`
/// to 0 when there is none, or to 288 after appending the section's command to
/// ExtraCommands. Returns false after a message on stderr naming `selfPath`.
bool readExtraToolSection(int fd, int64_t position, const std::string& selfPath,
                          int& sectionSize);

/// What the trailer of a package says about the package.
struct TrailerFindings {
  int64_t fileSize = 0;
  uint64_t trailingBytes = 0;  // bytes behind the version block
  int extraToolSectionSize = 0;
  int64_t mainCommandStart = 0;  // where the main command field begins
  bool mainCommandRead = false;
  std::string mainCommand;     // main command field up to its first zero byte
  uint32_t archiveLength = 0;
  int64_t archiveStart = 0;    // computed modulo 2^32, as the launcher does
};

/// Finds the version block, the extra-tool section (appended to
/// ExtraCommands), the main command and the archive's place in the open
/// package `fd`. Returns 0, or -2 or -3 after a message on stderr.
int readTrailer(int fd, const std::string& selfPath, TrailerFindings& found);

#endif  // PACKAGE_TRAILER_H_
