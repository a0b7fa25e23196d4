/*
 * Tests extractArchive by writing a zip archive with writeZipArchive into a scratch directory,
 * sometimes overwriting bytes after a header signature to damage it, then extracting into the
 * target directory with stdout captured. Each case checks the result code, the captured text, the
 * current directory afterwards and a text description of every path under the target. Most cases
 * are rows of kCases run through one parameterized test; separate tests cover the fallback archive
 * name, what stands in place of the target, the exit with 255 and a write stopped by the file size
 * limit. The fixture restores the current directory and umask, because extractArchive changes into
 * the target.
 */
#include "payload/extract.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "package/zip_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

// Even, because stored times have two-second steps; far from any change of
// daylight saving time.
constexpr time_t kStoredTime = 1700000000;

// The mode is a whole st_mode value: 0100644 is a regular file with permissions 0644. Extraction
// keeps only the low 07777 bits. Every entry gets kStoredTime, which lets describeTree tell files
// whose times were set from files left unfinished.
ZipEntry fileEntry(const std::string& name, const std::string& data, uint32_t mode = 0100644) {
  ZipEntry entry;
  entry.name = name;
  entry.data = data;
  entry.unixMode = mode;
  entry.modifiedTime = kStoredTime;
  return entry;
}

// Without compression the data appears verbatim in the archive, so a Patch can use the data itself
// as its marker, as DamagedChecksumEndsTheWalk does.
ZipEntry storedEntry(const std::string& name, const std::string& data) {
  ZipEntry entry = fileEntry(name, data);
  entry.compress = false;
  return entry;
}

// The callers give names ending in '/'. The stored mode is not applied on extraction:
// DirectoryEntryTakesDefaultMode stores 040700 yet expects 0775 under umask 002.
ZipEntry dirEntry(const std::string& name, uint32_t mode = 040755) {
  return fileEntry(name, "", mode);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // rewritten again. For example, "{dir}" replaced by "/tmp/x" at 0 resumes at 6.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string littleEndian32(uint32_t value) {
  // ZIP header fields are little-endian. For example, 4000 (0x0FA0) gives the bytes A0 0F 00 00,
  // and substr(0, 2) of the result fills a 16-bit field.
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// Overwrites bytes at `offset` from the `occurrence`-th (0-based) appearance
// of `marker` in the archive: a header signature, or some of the entry data.
struct Patch {
  std::string marker;
  int occurrence;
  size_t offset;
  std::string bytes;
};

// The local file header signature. In this header the uncompressed size field sits at offset 22
// and the compression method at offset 8.
const char kLocalHeader[] = "PK\3\4";
// The central directory record signature. Here the method is at offset 10, the uncompressed size
// at 24, and the name starts at 46.
const char kCentralHeader[] = "PK\1\2";

void applyPatch(const std::string& path, const Patch& patch) {
  std::string content = readFile(path);
  size_t at = content.find(patch.marker);
  // Each further occurrence is searched from one byte past the previous one.
  for (int i = 0; i < patch.occurrence && at != std::string::npos; ++i) {
    at = content.find(patch.marker, at + 1);
  }
  // A fatal failure here returns from applyPatch alone and leaves the archive as written.
  ASSERT_NE(at, std::string::npos) << "marker not found";
  // The replacement has the same length as the bytes it covers, so the offsets of everything after
  // it stay the same.
  content.replace(at + patch.offset, patch.bytes.size(), patch.bytes);
  writeFile(path, content);
}

// Writes dir/archive.zip; "{dir}" in entry names stands for `dir`.
using ArchiveWriter = std::function<void(const std::string& dir)>;

ArchiveWriter zipOf(std::vector<ZipEntry> entries, std::vector<Patch> patches = {}) {
  // Entries and patches are captured by value, so the lambda outlives the kCases initializer. The
  // "{dir}" names are filled in at run time, because the scratch path exists only then.
  return [entries, patches](const std::string& dir) {
    std::vector<ZipEntry> named = entries;
    for (ZipEntry& entry : named) entry.name = replaceAll(entry.name, "{dir}", dir);
    std::string error;
    ASSERT_EQ(writeZipArchive(dir + "/archive.zip", named, error), 0) << error;
    for (const Patch& patch : patches) applyPatch(dir + "/archive.zip", patch);
  };
}

// What a path under the target holds, as one comparable text.
std::string dirDescription(mode_t mode) {
  char text[32];
  // Four octal digits keep set-user-ID and similar bits visible, e.g. "dir 0755".
  snprintf(text, sizeof text, "dir %04o", static_cast<unsigned>(mode));
  return text;
}

std::string contentDescription(const std::string& content) {
  // Content over 64 bytes becomes its size plus std::hash, which keeps failure messages short
  // while equal content still compares equal.
  if (content.size() <= 64) return content;
  return std::to_string(content.size()) + " bytes #" +
         std::to_string(std::hash<std::string>()(content));
}

std::string fileDescription(mode_t mode, const std::string& content, bool storedTime = true) {
  // storedTime false marks a file whose times were never set, such as one closed after a failed or
  // short copy. For example, fileDescription(0644, "x") gives "file 0644 stored-time: x".
  char text[64];
  snprintf(text, sizeof text, "file %04o %s: ", static_cast<unsigned>(mode),
           storedTime ? "stored-time" : "other-time");
  return text + contentDescription(content);
}

using Tree = std::map<std::string, std::string>;

// Keys are paths relative to `root`, joined with '/'. lstat does not follow symbolic links, so a
// link appears as "other".
void describeTree(const std::string& root, const std::string& prefix, Tree& tree) {
  for (const std::string& name : listDir(root + "/" + prefix)) {
    std::string relative = prefix.empty() ? name : prefix + "/" + name;
    std::string path = root + "/" + relative;
    struct stat status;
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    mode_t mode = status.st_mode & 07777;
    if (S_ISDIR(status.st_mode)) {
      tree[relative] = dirDescription(mode);
      describeTree(root, relative, tree);
    } else if (S_ISREG(status.st_mode)) {
      // Taken before reading, which may move the access time.
      bool storedTime = status.st_mtime == kStoredTime && status.st_atime == kStoredTime;
      tree[relative] = fileDescription(mode, readFile(path), storedTime);
    } else {
      tree[relative] = "other";
    }
  }
}

Tree describeTree(const std::string& root) {
  Tree tree;
  describeTree(root, "", tree);
  return tree;
}

std::string currentDir() {
  char buffer[4096];
  // Gives an empty string when getcwd fails, for example for a path longer than the buffer.
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// Every case runs in a scratch directory holding archive.zip and the target
// directory; the current directory and umask are restored afterwards.
class ExtractTest : public testing::Test {
 protected:
  void SetUp() override {
    // Saved as a descriptor, so TearDown can return here even after extractArchive has entered the
    // target.
    savedDir_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A known umask for the cases that set none of their own.
    savedUmask_ = umask(022);
    ASSERT_EQ(mkdir(target_.c_str(), 0755), 0);
  }
  void TearDown() override {
    // Leaves the target before the next case, which uses a fresh scratch directory.
    EXPECT_EQ(fchdir(savedDir_), 0);
    close(savedDir_);
    umask(savedUmask_);
  }
  int extract(const std::string& archivePath, const std::string& targetDir, std::string& out) {
    // extractArchive reports with printf, so its messages are compared as captured stdout.
    testing::internal::CaptureStdout();
    int result = extractArchive(archivePath, targetDir);
    out = testing::internal::GetCapturedStdout();
    return result;
  }

  ScratchDir scratch_;
  // Members initialize in declaration order, so scratch_ exists before at() is called on it.
  const std::string archive_ = scratch_.at("archive.zip");
  const std::string target_ = scratch_.at("target");
  int savedDir_ = -1;
  mode_t savedUmask_ = 0;
};

struct ExtractCase {
  const char* label;
  mode_t umask;
  ArchiveWriter writeArchive;
  int result;
  std::string out;  // "{dir}" stands for the scratch directory
  Tree tree;        // everything under the target afterwards
  // False when the current directory should stay where it was before the call.
  bool entersTarget = true;
};

// gtest prints this label for a failing parameter instead of the struct's raw bytes.
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.label; }

std::vector<ZipEntry> packageEntries() {
  // The explicit length 4 keeps the embedded zero byte that a plain literal would end at.
  return {fileEntry("update_tool", "#!/bin/sh\necho tool\n", 0100755),
          fileEntry("firmware.bin", std::string("\x7f\x00\x01\xff", 4)),
          fileEntry("ca-bundle.crt", "-----BEGIN CERTIFICATE-----\n")};
}

// The same tree holds under umask 077 and under 000, because fchmod ignores the umask.
Tree packageTree() {
  return {{"update_tool", fileDescription(0755, "#!/bin/sh\necho tool\n")},
          {"firmware.bin", fileDescription(0644, std::string("\x7f\x00\x01\xff", 4))},
          {"ca-bundle.crt", fileDescription(0644, "-----BEGIN CERTIFICATE-----\n")}};
}

std::string largeContent() {
  std::string content;
  // The unsigned product wraps, and the digits vary, so the deflated data stays large. At 700 KiB
  // or more, the data needs many buffer reads.
  for (unsigned i = 0; content.size() < 700 * 1024; ++i) content += std::to_string(i * 2654435761u);
  return content;
}

// 100 + 1 + 100 + 1 + 98 = 300 bytes, with two directory levels. kName5000 is 200 + 1 + 4799 =
// 5000 bytes, more than the PATH_MAX name buffer.
const std::string kName300 =
    std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(98, 'f');
const std::string kName5000 = std::string(200, 'n') + "/" + std::string(4799, 'm');

// A negative entry code ends the walk, so later entries are missing; a skipped entry lets later
// ones through. In both cases the result is 1. DamagedChecksumEndsTheWalk changes the tenth data
// byte, so the whole file is written with its stored time before the close reports the checksum.
// DeflateDataEndingEarly raises both size fields to 4000 over 3000 bytes of data: 3000 ≠ 4000
// gives kEntryIncomplete, and the file keeps 0644 (created 0666 under umask 022) and another time.
// In CentralNameDiffersFromLocalHeader, offset 46 + 4 hits the fifth character of "second", giving
// "secoxd".
const ExtractCase kCases[] = {
    {"PackageUnderUmask077", 077, zipOf(packageEntries()), 0, "", packageTree()},
    {"PackageUnderUmask000", 000, zipOf(packageEntries()), 0, "", packageTree()},
    {"LargeEntryThroughSeveralBuffers", 022, zipOf({fileEntry("big", largeContent())}), 0, "",
     {{"big", fileDescription(0644, largeContent())}}},
    {"FileUnderDirectoryWithoutEntry", 022, zipOf({fileEntry("docs/readme.txt", "read me")}), 0,
     "", {{"docs", dirDescription(0755)}, {"docs/readme.txt", fileDescription(0644, "read me")}}},
    {"DirectoryEntryTakesDefaultMode", 002,
     zipOf({dirEntry("docs/", 040700), dirEntry("docs/"), fileEntry("docs/f", "x")}), 0, "",
     {{"docs", dirDescription(0775)}, {"docs/f", fileDescription(0644, "x")}}},
    {"DirectoryEntryWithoutParent", 022, zipOf({dirEntry("a/b/"), fileEntry("a/b/f", "deep")}), 0,
     "",
     {{"a", dirDescription(0755)},
      {"a/b", dirDescription(0755)},
      {"a/b/f", fileDescription(0644, "deep")}}},
    {"NoUnixModeGivesNoPermissions", 022, zipOf({fileEntry("dos", "x", 0)}), 0, "",
     {{"dos", fileDescription(0, "x")}}},
    {"SetUserIdIsKept", 022, zipOf({fileEntry("suid", "x", 0104755)}), 0, "",
     {{"suid", fileDescription(04755, "x")}}},
    {"SymbolicLinkBecomesRegularFile", 022, zipOf({fileEntry("link", "../target", 0120777)}), 0,
     "", {{"link", fileDescription(0777, "../target")}}},
    {"EmptyEntry", 022, zipOf({fileEntry("empty", "", 0100600)}), 0, "",
     {{"empty", fileDescription(0600, "")}}},
    {"LaterDuplicateReplacesEarlier", 022,
     zipOf({fileEntry("dup", "first version", 0100755), fileEntry("dup", "second", 0100640)}), 0,
     "", {{"dup", fileDescription(0640, "second")}}},
    {"BackslashIsPartOfTheName", 022,
     zipOf({fileEntry("a\\b", "x"), fileEntry("..\\c", "y")}), 0, "",
     {{"a\\b", fileDescription(0644, "x")}, {"..\\c", fileDescription(0644, "y")}}},
    {"NameOf300Bytes", 022, zipOf({fileEntry(kName300, "long")}), 0, "",
     {{std::string(100, 'd'), dirDescription(0755)},
      {std::string(100, 'd') + "/" + std::string(100, 'e'), dirDescription(0755)},
      {kName300, fileDescription(0644, "long")}}},
    // Debian's classic minizip does not open an archive whose end record
    // stands at offset 0, so an archive without entries fails like one that
    // cannot be read: result 1, nothing printed, the target not entered.
    {"NoEntries", 022, zipOf({}), 1, "", {}, false},
    {"DamagedChecksumEndsTheWalk", 022,
     zipOf({storedEntry("bad", "0123456789"), fileEntry("later", "x")},
           {{"0123456789", 0, 9, "X"}}),
     1, "error -105 with zipfile in unzCloseCurrentFile\n",
     {{"bad", fileDescription(0644, "012345678X")}}},
    // The deflate stream ends before the stored size: the library reports a
    // normal end without comparing the checksum.
    {"DeflateDataEndingEarly", 022,
     zipOf({fileEntry("short", std::string(3000, 'a'), 0100755), fileEntry("later", "x")},
           {{kLocalHeader, 0, 22, littleEndian32(4000)},
            {kCentralHeader, 0, 24, littleEndian32(4000)}}),
     1, "error short incomplete: 3000 of 4000 bytes\n",
     {{"short", fileDescription(0644, std::string(3000, 'a'), false)}}},
    {"EntryDataThatCannotBeOpened", 022,
     zipOf({fileEntry("first", "1"), fileEntry("odd", "x"), fileEntry("later", "x")},
           {{kLocalHeader, 1, 8, littleEndian32(14).substr(0, 2)},
            {kCentralHeader, 1, 10, littleEndian32(14).substr(0, 2)}}),
     1, "error -103 with zipfile in unzOpenCurrentFilePassword\n",
     {{"first", fileDescription(0644, "1")}}},
    // A damaged name in the central directory would put intact data under
    // another name; the local header's copy of the name shows the damage.
    {"CentralNameDiffersFromLocalHeader", 022,
     zipOf({fileEntry("first", "1"), fileEntry("second", "2"), fileEntry("later", "x")},
           {{kCentralHeader, 1, 46 + 4, "x"}}),
     1, "error secoxd: its local header names another entry\n",
     {{"first", fileDescription(0644, "1")}}},
    {"DamagedCentralDirectory", 022,
     zipOf({fileEntry("first", "1"), fileEntry("second", "2")}, {{kCentralHeader, 1, 3, "\7"}}), 1,
     "error -103 with zipfile in unzGoToNextFile\n", {{"first", fileDescription(0644, "1")}}},
    {"FileThatCannotBeCreatedIsSkipped", 022,
     zipOf({dirEntry("d/"), fileEntry("d", "x"), fileEntry("after", "y")}), 1,
     "error opening d\n", {{"d", dirDescription(0755)}, {"after", fileDescription(0644, "y")}}},
    {"NamesLeavingTheTargetAreSkipped", 022,
     zipOf({fileEntry("{dir}/escaped", "x"), fileEntry("../escaped", "x"),
            fileEntry("a/../../escaped", "x"), dirEntry("../escaped-dir/"), fileEntry("ok/..", "x"),
            fileEntry("fine", "y")}),
     1,
     "error unsafe entry name {dir}/escaped, not extracted\n"
     "error unsafe entry name ../escaped, not extracted\n"
     "error unsafe entry name a/../../escaped, not extracted\n"
     "error unsafe entry name ../escaped-dir/, not extracted\n"
     "error unsafe entry name ok/.., not extracted\n",
     {{"fine", fileDescription(0644, "y")}}},
    {"NameLongerThanAnyPathIsSkipped", 022,
     zipOf({fileEntry(kName5000, "x"), fileEntry("after", "y")}), 1,
     "error entry name of 5000 bytes too long: " + std::string(64, 'n') + "...\n",
     {{"after", fileDescription(0644, "y")}}},
};

class ExtractCaseTest : public ExtractTest, public testing::WithParamInterface<ExtractCase> {};

TEST_P(ExtractCaseTest, LeavesExactlyTheExpectedFiles) {
  const ExtractCase& c = GetParam();
  // The archive is written under the fixture's umask, so the case's umask affects only extraction.
  c.writeArchive(scratch_.path());
  umask(c.umask);
  // Compared afterwards when the case expects the target not to be entered.
  const std::string before = currentDir();
  std::string out;
  EXPECT_EQ(extract(archive_, target_, out), c.result);
  EXPECT_EQ(out, replaceAll(c.out, "{dir}", scratch_.path()));
  EXPECT_EQ(currentDir(), c.entersTarget ? target_ : before);
  EXPECT_EQ(describeTree(target_), c.tree);
  // Nothing was written beside the target.
  EXPECT_EQ(listDir(scratch_.path()), (std::set<std::string>{"archive.zip", "target"}));
}

// Test names come from the labels, so every label must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Archives, ExtractCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExtractCase>& param) {
                           return std::string(param.param.label);
                         });

// Each archive exists only under the second name, so extraction succeeds only through the
// fallback; the empty output shows that the failed first try prints nothing.
TEST_F(ExtractTest, TriesTheNameWithZipAppendedAndCutTo255Characters) {
  // A relative archive path counts from the directory current at the call.
  ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
  // The cut at 255 counts the whole path, scratch directory included, not only the 300-character
  // last component.
  const std::string longName = scratch_.path() + "/" + std::string(300, 'p');
  const std::string cases[][2] = {{"archive.zip", "archive.zip.zip"},
                                  {longName, longName.substr(0, 255) + ".zip"}};
  for (const auto& names : cases) {
    SCOPED_TRACE(names[0].size());
    // Repeated on each pass, because the previous extraction left the process inside the target.
    ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
    std::string error;
    ASSERT_EQ(writeZipArchive(names[1], {fileEntry("f", names[1])}, error), 0) << error;
    std::string out;
    EXPECT_EQ(extract(names[0], target_, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(readFile(target_ + "/f"), names[1]);
  }
}

// The symbolic link's relative target resolves inside the scratch directory. The extraction must
// neither enter it nor write there, and must leave the current directory unchanged.
TEST_F(ExtractTest, DoesNotFollowWhatStandsInPlaceOfTheTarget) {
  ASSERT_EQ(mkdir(scratch_.at("elsewhere").c_str(), 0755), 0);
  std::string error;
  ASSERT_EQ(writeZipArchive(archive_, {fileEntry("f", "x")}, error), 0) << error;
  const std::string before = currentDir();

  ASSERT_EQ(rmdir(target_.c_str()), 0);
  ASSERT_EQ(symlink("elsewhere", target_.c_str()), 0);
  std::string out;
  EXPECT_EQ(extract(archive_, target_, out), 1);
  EXPECT_EQ(out, "Error changing into " + target_ + ", aborting\n");
  EXPECT_TRUE(listDir(scratch_.at("elsewhere")).empty());
  EXPECT_EQ(currentDir(), before);

  ASSERT_EQ(unlink(target_.c_str()), 0);
  // A regular file in place of the target gives the same message and result.
  writeFile(target_, "not a directory");
  EXPECT_EQ(extract(archive_, target_, out), 1);
  EXPECT_EQ(out, "Error changing into " + target_ + ", aborting\n");
  EXPECT_EQ(currentDir(), before);
}

// EXPECT_EXIT runs the block in a child process and matches its stderr, so stdout is redirected
// onto stderr for the message to match.
TEST_F(ExtractTest, EndsTheProcessWith255WhenTheTargetCannotBeEntered) {
  std::string error;
  ASSERT_EQ(writeZipArchive(archive_, {fileEntry("f", "x")}, error), 0) << error;
  const std::string missing = scratch_.at("missing");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the message goes to stdout
        extractArchive(archive_, missing);
      },
      testing::ExitedWithCode(255), "Error changing into .*/missing, aborting");
  // Checked in the parent, after the child has exited: the missing target was not created.
  EXPECT_FALSE(pathExists(missing));
}

TEST_F(ExtractTest, WriteFailureKeepsThePartialFileAndEndsTheWalk) {
  std::string error;
  ASSERT_EQ(writeZipArchive(archive_, {fileEntry("big", std::string(5000, 'b')),
                                       fileEntry("later", "x")},
                            error),
            0)
      << error;
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limited = saved;
  // A 1000-byte limit stops the 5000-byte entry partway through.
  limited.rlim_cur = 1000;
  // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG instead of ending the process.
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string out;
  int result = extract(archive_, target_, out);
  // Restored before any check, so the test's own output is not limited.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(result, 1);
  EXPECT_EQ(out, std::string(strerror(EFBIG)) + "\n");
  // The partial file keeps 1000 bytes with no stored time and mode 0644 (created 0666 under umask
  // 022), because times and mode are set only after a whole copy; "later" is never written.
  EXPECT_EQ(describeTree(target_),
            (Tree{{"big", fileDescription(0644, std::string(1000, 'b'), false)}}));
}

}  // namespace
