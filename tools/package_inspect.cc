// Reporting what a launcher would find in a package, and checking its archive.
#include "tools/package_inspect.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "launcher/run_state.h"
#include "package/trailer.h"
#include "payload/archive_file.h"

namespace {

const char kTool[] = "kor_fwsfx_gen";

// Returns false so callers can write "ok = condition || fail(...)".
bool fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
  return false;
}

// Reads the current entry whole; unzip checks its CRC when it is closed.
bool checkEntry(unzFile zip, const std::string& name, uint64_t expectedSize) {
  // A null password opens the entry as unencrypted.
  if (unzOpenCurrentFilePassword(zip, nullptr) != UNZ_OK) {
    return fail("entry " + name + ": cannot be opened");
  }
  std::vector<char> buffer(64 * 1024);
  uint64_t total = 0;
  int n;
  while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    total += static_cast<uint64_t>(n);
  }
  // The entry is closed before any check, so it is released on every path; the close reports the
  // CRC result once all data has been read.
  int closed = unzCloseCurrentFile(zip);
  // A negative read status is reported first, ahead of any close error, because it means reading
  // stopped on an error.
  if (n < 0) return fail("entry " + name + ": damaged data (unzip error " + std::to_string(n) +
                            ")");
  if (closed == UNZ_CRCERROR) return fail("entry " + name + ": CRC mismatch");
  if (closed != UNZ_OK) return fail("entry " + name + ": cannot be read");
  // The byte count read must equal the uncompressed size recorded in the archive's directory.
  if (total != expectedSize) return fail("entry " + name + ": size mismatch");
  return true;
}

// The archive is read where it lies inside the package, as the file of its
// own that the launcher's copy would be.
bool listEntries(const std::string& packagePath, const ArchiveSpan& span) {
  zlib_filefunc64_def functions;
  // The file functions confine reads to span, so unzip sees only the archive bytes at their offset
  // inside the package.
  fillDescriptorFileFunctions(functions, &span);
  unzFile zip = unzOpen2_64(packagePath.c_str(), &functions);
  if (zip == nullptr) return fail("the archive in " + packagePath + " is not a readable ZIP");
  unz_global_info64 global;
  // When the global info cannot be read, fail prints the message and ok becomes false, which skips
  // the loop.
  bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK ||
            fail("the archive in " + packagePath + " is not a readable ZIP");
  if (ok) std::printf("entries: %" PRIu64 "\n", static_cast<uint64_t>(global.number_entry));
  for (uint64_t i = 0; ok && i < global.number_entry; ++i) {
    // Opening already places unzip on the first entry, so only the later entries need a step.
    if (i > 0 && unzGoToNextFile(zip) != UNZ_OK) {
      ok = fail("the archive's directory in " + packagePath + " is damaged");
      break;
    }
    unz_file_info64 info;
    // 64 KiB covers the longest name a ZIP entry can record, since its length field is 16 bits,
    // plus a NUL.
    char name[65536];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      ok = fail("the archive's directory in " + packagePath + " is damaged");
      break;
    }
    const tm_unz& t = info.tmu_date;
    // The Unix mode sits in the upper 16 bits of the external attributes. tm_mon counts from 0,
    // hence the +1.
    std::printf("entry: %06lo %" PRIu64 " %04u-%02u-%02u %02u:%02u:%02u %s\n",
                static_cast<unsigned long>(info.external_fa >> 16),
                static_cast<uint64_t>(info.uncompressed_size), t.tm_year, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, escapeForLine(name).c_str());
    // Each entry is decompressed in full; the first failure ends the loop.
    ok = checkEntry(zip, name, info.uncompressed_size);
  }
  unzClose(zip);
  return ok;
}

}  // namespace

std::string escapeForLine(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // A backslash is doubled, so a literal "\x" in a name stays distinct from an escape.
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7f) {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int inspectPackage(const std::string& packagePath) {
  int fd = open(packagePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail("cannot open " + packagePath + ": " + strerror(errno));
    return 1;
  }
  // ExtraCommands is shared state printed below; clearing it first keeps commands from an earlier
  // use out of this report.
  ExtraCommands.clear();
  TrailerFindings found;
  if (readTrailer(fd, packagePath, found) != 0) {
    close(fd);
    fail(packagePath + " holds no valid package trailer");
    return 1;
  }
  // The archive must end exactly where the main command begins: a 1000-byte stub and a 500-byte
  // archive put the main command at 1500.
  if (found.archiveStart + static_cast<int64_t>(found.archiveLength) != found.mainCommandStart) {
    close(fd);
    fail("the archive length in " + packagePath + " (" + std::to_string(found.archiveLength) +
         ") does not match the bytes before its trailer");
    return 1;
  }
  std::printf("package: %s\n", escapeForLine(packagePath).c_str());
  std::printf("file size: %" PRId64 "\n", found.fileSize);
  // Everything before the archive is the stub, so the stub size equals the archive offset.
  std::printf("stub size: %" PRId64 "\n", found.archiveStart);
  std::printf("archive offset: %" PRId64 "\n", found.archiveStart);
  std::printf("archive length: %" PRIu32 "\n", found.archiveLength);
  std::printf("trailing bytes: %" PRIu64 "\n", found.trailingBytes);
  std::printf("main command: %s\n", escapeForLine(found.mainCommand).c_str());
  for (const std::string& extra : ExtraCommands) {
    std::printf("extra command: %s\n", escapeForLine(extra).c_str());
  }
  // The descriptor is closed here because listEntries opens the package again by path.
  close(fd);
  ArchiveSpan span = {static_cast<ZPOS64_T>(found.archiveStart), found.archiveLength};
  bool ok = listEntries(packagePath, span);
  // "check: ok" appears only when every entry read back with a matching CRC and size.
  if (!ok) return 1;
  std::printf("check: ok\n");
  return 0;
}
