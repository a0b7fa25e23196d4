// The trailer reader and the archive copy over small packages built here.
#include "package/trailer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/run_state.h"
#include "package/carve.h"
#include "package/package_writer.h"
#include "package/trailer_layout.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string kMain = "tool --ssl %ca-bundle.crt% %current-dir%  %argv%";
const char kVersionMarker[] = "KORA_VERSION_PATT:";
const char kExtraToolMarker[] = "KORA_EXTRA_TOOL_PATT:";

// Expected stderr texts are compared whole; `$P` and `$A` are swapped for the package path and the
// copy path before the comparison.
const std::string kNotFound =
    "-E- Failed to find version pattern, kor_fwsfx_gen is older than expected : '2.0', make "
    "sure to have the latest UXT\n";
const std::string kShortVersion = "-E- Failed to read current version: '$P'\n";
const std::string kSeekPattern = "-E- Failed to seek version Pattern offset, file : '$P'\n";
const std::string kSeekCommand = "-E- Failed to seek Exec cmd offset, file : '$P'\n";
const std::string kOpenCopy = "-E- Failed to open file $A\n";

// The found version is quoted as it was read: up to its zero byte, or all 8 bytes when the field
// has none, as the 2.01 and 2.012345 cases show.
std::string versionDiffers(const std::string& found) {
  return "-E- Extractor layout version : '" + found +
         "' differs than expected '2.0', make sure generator and sfx_stub versions are "
         "matched\n";
}

// Bytes that never form a marker: every value but the letters of the markers.
std::string filler(size_t size, unsigned seed) {
  std::string out(size, '\0');
  // Each byte is (i * 7 + seed) % 64, so values stay in 0..63, below 'A' (65) and '_' (95), and no
  // marker text can form. With seed 1 the bytes run 1, 8, 15, ..., 57, 0.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + seed) % 64);
  return out;
}

// Different seeds keep image and archive apart, so a copy taken from the wrong offset fails the
// comparison.
const std::string kImage = filler(1000, 1);
const std::string kArchive = filler(5000, 2);

std::string trailer(const std::string& main, const std::string* extra, uint32_t length) {
  return buildTrailer(main, extra, length);
}

// Launcher image + archive + trailer, as the generator writes it.
std::string package(const std::string* extra = nullptr, const std::string& main = kMain) {
  // Sizes: 1000 + 5000 + 300 = 6300 bytes without an extra-tool section, 6588 with one. In both,
  // the main command field starts at 6000.
  return kImage + kArchive + trailer(main, extra, static_cast<uint32_t>(kArchive.size()));
}

// Builds a bare 40-byte version block: the marker text padded with zeros to 32 bytes, then the
// version padded to 8.
std::string versionBlock(const std::string& version) {
  std::string block(kVersionMarker);
  block.resize(kMarkerFieldSize, '\0');
  std::string field = version;
  field.resize(kLayoutVersionFieldSize, '\0');
  return block + field;
}

std::string withVersionField(const std::string& version) {
  std::string file = package();
  // The last 8 bytes of a package are its layout version field.
  file.replace(file.size() - 8, 8, version);
  return file;
}

// Holds one fixture and everything expected of it: findVersionBlock's answer and count, then
// carvePackage's result, stderr and main command, the extra commands, and the state of
// archive.zip. The defaults describe a package that carves cleanly with nothing trailing.
struct CarveCase {
  std::string name;
  std::string file;
  int result = 0;
  std::string err;
  bool found = true;  // findVersionBlock's answer
  // On success this is the number of bytes behind the block; on failure it is the number of
  // positions that did not match.
  uint64_t trailing = 0;
  std::string mainCommand = kMain;
  std::vector<std::string> extra;
  bool written = true;
  // Whether info.archivePath is expected to be base + "/archive.zip".
  bool pathSet = true;
  bool copyExists = true;
  std::string copy = kArchive;
  // Runs after the base directory is made and before the carve, to plant files or remove the
  // directory.
  std::function<void(const std::string& base)> prepare;
};

// A package that carves to its archive.
CarveCase carves(const std::string& name, const std::string& file) {
  CarveCase c;
  c.name = name;
  c.file = file;
  return c;
}

// A file that fails before the main command field is read.
CarveCase failsEarly(const std::string& name, const std::string& file, const std::string& err,
                     bool found, uint64_t trailing) {
  // Every early failure returns -2 and leaves no main command, no archive path and no copy.
  CarveCase c;
  c.name = name;
  c.file = file;
  c.result = -2;
  c.err = err;
  c.found = found;
  c.trailing = trailing;
  c.mainCommand.clear();
  c.written = false;
  c.pathSet = false;
  c.copyExists = false;
  return c;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<CarveCase> carveCases() {
  const std::string extraCommand = "tool -d %device%";
  const std::string emptyCommand;
  const size_t size = package().size();
  std::vector<CarveCase> cases;

  cases.push_back(carves("nothing trailing", package()));

  // The scan starts at 6400 - 32 = 6368 and fails at 108 positions before reaching 6260. Taking
  // off the 8 bytes of the version field leaves 100.
  CarveCase trailingJunk = carves("100 bytes trailing", package() + filler(100, 3));
  trailingJunk.trailing = 100;
  cases.push_back(trailingJunk);

  // The block nearest the end wins and the rest is read relative to it.
  CarveCase second = carves("second trailer in the trailing bytes",
                            package() + filler(20, 4) + trailer("second", nullptr, 0));
  second.mainCommand = "second";
  second.copy = "";
  cases.push_back(second);
  cases.push_back(failsEarly("second block of version 1.0 in the trailing bytes",
                             package() + filler(60, 5) + versionBlock("1.0"),
                             versionDiffers("1.0"), false, 8));

  // Cutting 1 to 8 bytes keeps the marker field whole but shortens the version field. The block is
  // found, but its version cannot be read; for a cut of 1, the scan from size - 33 passed 7
  // positions first.
  for (size_t cut = 1; cut <= 8; ++cut) {
    cases.push_back(failsEarly("cut by " + std::to_string(cut),
                               package().substr(0, size - cut), kShortVersion, false, 8 - cut));
  }
  // From a cut of 9 on, the scan starts below the block, at size - 9 - 32, and every position down
  // to 1 fails.
  cases.push_back(failsEarly("cut by 9", package().substr(0, size - 9), kNotFound, false,
                             size - 9 - 32));
  cases.push_back(failsEarly("cut by 40", package().substr(0, size - 40), kNotFound, false,
                             size - 40 - 32));
  // With the image alone, the 968 positions from 1000 - 32 = 968 down to 1 all fail.
  cases.push_back(failsEarly("bare launcher", kImage, kNotFound, false, kImage.size() - 32));

  cases.push_back(failsEarly("version 1.0", withVersionField(std::string("1.0\0\0\0\0\0", 8)),
                             versionDiffers("1.0"), false, 8));
  // Only the first 4 bytes of the version field, "2.0" and its zero, are compared.
  cases.push_back(carves("version 2.0, a zero and junk",
                         withVersionField(std::string("2.0\0xyzw", 8))));
  cases.push_back(failsEarly("version 2.01", withVersionField(std::string("2.01\0\0\0\0", 8)),
                             versionDiffers("2.01"), false, 8));
  cases.push_back(failsEarly("version field without a zero byte", withVersionField("2.012345"),
                             versionDiffers("2.012345"), false, 8));

  // Byte 18 is the zero behind the 18-character marker and is part of the comparison. This block
  // therefore never matches, and all size - 32 positions count.
  std::string byte18 = package();
  byte18[size - 40 + 18] = 'X';
  cases.push_back(failsEarly("marker byte 18 not zero", byte18, kNotFound, false, size - 32));
  std::string junk19 = package();
  // Bytes 19 to 31 of the marker field are not compared.
  junk19.replace(size - 40 + 19, 13, "junk in 19-31");
  cases.push_back(carves("junk in marker bytes 19 to 31", junk19));

  // The extra-tool section lies right before the version block, at size - 328.
  CarveCase extra = carves("extra-tool section", package(&extraCommand));
  extra.extra = {extraCommand};
  cases.push_back(extra);
  CarveCase emptyExtra = carves("empty extra command field", package(&emptyCommand));
  emptyExtra.extra = {""};
  cases.push_back(emptyExtra);
  // A marker with a non-zero byte behind its text is no section: the main
  // command and length fields are then read from inside the section, where
  // zero bytes make an empty command and an empty archive.
  std::string looseMarker = package(&extraCommand);
  // Index 21 is the zero right behind the 21-character extra-tool marker.
  looseMarker[looseMarker.size() - 328 + 21] = 'X';
  CarveCase loose = carves("extra-tool marker byte 21 not zero", looseMarker);
  loose.mainCommand = "";
  loose.copy = "";
  cases.push_back(loose);

  // A full 256-byte field with no zero byte comes back whole as the main command.
  const std::string fullField(256, 'm');
  CarveCase noZero = carves("main command field without a zero byte",
                            package(nullptr, fullField));
  noZero.mainCommand = fullField;
  cases.push_back(noZero);

  // A length of 0 still yields an archive.zip, empty and counted as written.
  CarveCase empty = carves("archive length 0", kImage + kArchive + trailer(kMain, nullptr, 0));
  empty.copy = "";
  cases.push_back(empty);
  // The main command field starts at 6000, so a length of 6001 puts the archive start below the
  // file's first byte. The carve returns -5 after an empty archive.zip has been made.
  CarveCase tooLong = carves("archive length beyond the start of the file",
                             kImage + kArchive + trailer(kMain, nullptr, 6001));
  tooLong.result = -5;
  tooLong.copy = "";
  cases.push_back(tooLong);
  // An archive of 5001 bytes ending at 6000 starts at 999, so it takes in the image's last byte.
  CarveCase reaching = carves("archive length reaching into the image",
                              kImage + kArchive + trailer(kMain, nullptr, 5001));
  reaching.copy = kImage.substr(999) + kArchive;
  cases.push_back(reaching);

  // A 20000-byte file already at archive.zip ends up holding just the 5000 archive bytes.
  CarveCase existing = carves("existing archive.zip", package());
  existing.prepare = [](const std::string& base) {
    writeFile(base + "/archive.zip", filler(20000, 6));
  };
  cases.push_back(existing);

  // With 10 bytes the first position, 10 - 32 = -22, cannot be sought, so the scan fails before
  // counting.
  cases.push_back(failsEarly("smaller than a marker field", kImage.substr(0, 10), kSeekPattern,
                             false, 0));
  // With 32 bytes the scan would start at 0, below the lowest position examined, so nothing is
  // counted.
  cases.push_back(failsEarly("exactly a marker field", kImage.substr(0, 32), kNotFound, false, 0));
  // Position 1 is the lowest examined; the trailer it starts cannot hold a command field.
  CarveCase lowest = failsEarly("marker at position 1", "x" + versionBlock("2.0") + filler(20, 7),
                                kSeekCommand, true, 20);
  // The scan starts at 61 - 32 = 29 and fails at 28 positions before position 1; minus 8 this
  // gives 20. The main section would then start at 1 - 260.
  cases.push_back(lowest);
  // Without the leading byte the block sits at 0, which is never examined, so all 60 - 32 = 28
  // positions fail.
  cases.push_back(failsEarly("marker at position 0", versionBlock("2.0") + filler(20, 7),
                             kNotFound, false, 28));

  // A symbolic link at archive.zip makes the copy's open fail with -4, and the file it points to
  // keeps "victim".
  CarveCase planted = carves("archive.zip planted as a symbolic link", package());
  planted.result = -4;
  planted.err = kOpenCopy;
  planted.written = false;
  planted.prepare = [](const std::string& base) {
    writeFile(base + ".victim", "victim");
    ASSERT_EQ(symlink((base + ".victim").c_str(), (base + "/archive.zip").c_str()), 0);
  };
  planted.copy = "victim";  // read through the link: left as it was
  cases.push_back(planted);

  CarveCase noBase = carves("base directory missing", package());
  noBase.result = -4;
  noBase.err = kOpenCopy;
  noBase.written = false;
  noBase.copyExists = false;
  noBase.prepare = [](const std::string& base) { rmdir(base.c_str()); };
  cases.push_back(noBase);
  return cases;
}

// Each fixture gets its own package and base directory, so no archive.zip carries over between
// cases.
TEST(CarvePackage, FollowsTheTrailerOfEachFixture) {
  ScratchDir scratch;
  int index = 0;
  for (const CarveCase& c : carveCases()) {
    SCOPED_TRACE(c.name);
    std::string path = scratch.at("pkg" + std::to_string(index));
    std::string base = scratch.at("base" + std::to_string(index));
    ++index;
    writeFile(path, c.file, 0755);
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    if (c.prepare) c.prepare(base);
    const std::string archivePath = base + "/archive.zip";

    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t trailing = 0;
    testing::internal::CaptureStderr();
    // Runs the scan alone from size - 32, as its contract asks, to check its answer and count;
    // only carvePackage's stderr is compared.
    bool found = findVersionBlock(fd, static_cast<int64_t>(c.file.size()) - 32, trailing, path);
    testing::internal::GetCapturedStderr();
    close(fd);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(trailing, c.trailing);

    // ExtraCommands is global and only appended to, so it is emptied before each carve and after
    // the loop.
    ExtraCommands.clear();
    PackageInfo info;
    testing::internal::CaptureStderr();
    int result = carvePackage(path, base, info);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(err, replaceAll(replaceAll(c.err, "$P", path), "$A", archivePath));
    EXPECT_EQ(info.mainCommand, c.mainCommand);
    EXPECT_EQ(info.archivePath, c.pathSet ? archivePath : "");
    EXPECT_EQ(info.archiveWritten, c.written);
    EXPECT_EQ(ExtraCommands, c.extra);
    EXPECT_EQ(pathExists(archivePath), c.copyExists);
    if (c.copyExists) {
      EXPECT_EQ(readFile(archivePath), c.copy);
    }
  }
  ExtraCommands.clear();
}

// The scan reads in blocks; a match must be found wherever it falls
// relative to their edges, and a count that stays exact.
TEST(FindVersionBlock, CountsTrailingBytesAcrossBlockEdges) {
  ScratchDir scratch;
  const std::string base = package();
  // The match lies junk + 8 positions below the scan's start. So 4087 to 4089 put it 4095 to 4097
  // positions away, and 12279 to 12281 around 12288.
  for (size_t junk : {4087u, 4088u, 4089u, 12279u, 12280u, 12281u, 40000u, (1u << 21) + 5}) {
    SCOPED_TRACE(junk);
    std::string path = scratch.at("pkg");
    std::string file = base + filler(junk, 8);
    writeFile(path, file);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t trailing = 0;
    EXPECT_TRUE(findVersionBlock(fd, static_cast<int64_t>(file.size()) - 32, trailing, path));
    EXPECT_EQ(trailing, junk);
    close(fd);
  }
}

TEST(FindVersionBlock, ExaminesEveryPositionOfALargeFileDownToOne) {
  ScratchDir scratch;
  // Near misses everywhere: the marker text with a non-zero byte behind it.
  std::string nearMiss = std::string(kVersionMarker) + "X";
  // Each unit is 19 + 13 = 32 bytes, repeated up to 3 MiB, so a near miss must be rejected every
  // 32 positions.
  std::string body;
  while (body.size() < (3u << 20)) body += nearMiss + filler(13, 9);
  // A real version block at position 0 is never examined; at position 1 it is
  // the last one tried.
  for (size_t matchAt : {0u, 1u}) {
    SCOPED_TRACE(matchAt);
    std::string file = body;
    file.replace(matchAt, 40, versionBlock("2.0"));
    std::string path = scratch.at("big");
    writeFile(path, file);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t trailing = 0;
    testing::internal::CaptureStderr();
    bool found = findVersionBlock(fd, static_cast<int64_t>(file.size()) - 32, trailing, path);
    std::string err = testing::internal::GetCapturedStderr();
    close(fd);
    EXPECT_EQ(found, matchAt == 1);
    EXPECT_EQ(err, matchAt == 1 ? "" : kNotFound);
    // With the block at 1, size - 33 positions fail and 8 is then subtracted; with the block at 0,
    // all size - 32 fail.
    EXPECT_EQ(trailing, matchAt == 1 ? file.size() - 1 - 40 : file.size() - 32);
  }
}

TEST(ReadExtraToolSection, ReadsNothingAtOrBeforeTheStartOfTheFile) {
  ExtraCommands.clear();
  int size = -1;
  // Position 0 leaves no room for a section, so the call returns size 0 without using the
  // descriptor, which here is -1.
  EXPECT_TRUE(readExtraToolSection(-1, 0, "unused", size));
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(ExtraCommands.empty());
}

TEST(CarvePackage, ReportsAFullDiskDuringTheCopy) {
  ScratchDir scratch;
  std::string path = scratch.at("pkg");
  writeFile(path, package());
  std::string archivePath = scratch.at("archive.zip");
  // A device that refuses every write with "no space left".
  if (mknod(archivePath.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot create a full device here";
  }
  ExtraCommands.clear();
  PackageInfo info;
  testing::internal::CaptureStderr();
  // The scratch directory is the base, so the copy is written into the device node.
  int result = carvePackage(path, scratch.path(), info);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "-E- Failed to write on file " + archivePath + ", might be out of space\n");
  EXPECT_EQ(result, -4);
  // archiveWritten is set even though the write failed, unlike when the copy cannot be opened.
  EXPECT_TRUE(info.archiveWritten);
  EXPECT_EQ(info.mainCommand, kMain);
}

TEST(CarvePackage, ReportsAPackageThatCannotBeOpened) {
  ScratchDir scratch;
  PackageInfo info;
  testing::internal::CaptureStderr();
  int result = carvePackage(scratch.at("missing"), scratch.path(), info);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "-E- Failed to Extract file " + scratch.at("missing") +
                ", No such file or directory\n");
  // A package that cannot be opened fails with -2 before any archive path is set.
  EXPECT_EQ(result, -2);
  EXPECT_FALSE(info.archiveWritten);
  EXPECT_EQ(info.archivePath, "");
}

TEST(TrailerLayout, MarkersAndReversal) {
  char field[kMarkerFieldSize];
  prepareVersionMarker(field);
  EXPECT_EQ(std::string(field, sizeof field),
            std::string(kVersionMarker) + std::string(32 - 18, '\0'));
  prepareExtraToolMarker(field);
  EXPECT_EQ(std::string(field, sizeof field),
            std::string(kExtraToolMarker) + std::string(32 - 21, '\0'));

  // Reversal stops at the first zero: "abcde" turns around while "xy" and the final zero stay, 9
  // bytes in all.
  char text[] = "abcde\0xy";
  reverseInPlace(text);
  EXPECT_EQ(std::string(text, sizeof text), std::string("edcba\0xy", 9));
  // An even length swaps every pair and leaves no middle byte.
  char even[] = "abcd";
  reverseInPlace(even);
  EXPECT_STREQ(even, "dcba");
}

}  // namespace
