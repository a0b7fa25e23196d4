// The package writer: the trailer's bytes, refused templates, and no
// partial package on failure.
#include "package/package_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace {

// 256 bytes passes and 257 fails, which pins the limit to the field width.
TEST(CommandTemplateFits, AllowsUpTo256BytesWithoutAZeroByte) {
  std::string error;
  EXPECT_TRUE(commandTemplateFits("", error));
  EXPECT_TRUE(commandTemplateFits(std::string(256, 'a'), error));
  EXPECT_FALSE(commandTemplateFits(std::string(257, 'a'), error));
  EXPECT_EQ(error, "command template is 257 bytes long, at most 256 are allowed");
  // The length 10 is given explicitly; a plain literal would end at the zero byte and never reach
  // the check.
  EXPECT_FALSE(commandTemplateFits(std::string("run\0 --now", 10), error));
  EXPECT_EQ(error, "command template holds a zero byte");
}

TEST(BuildTrailer, WritesTheFieldsInLayoutOrder) {
  // 5000 is 0x1388, hence the bytes 00 00 13 88; 246 zeros fill "run %argv%" to 256; the 18-byte
  // marker plus 14 zeros makes 32; "2.0" plus 5 zeros makes 8.
  std::string plain = buildTrailer("run %argv%", nullptr, 5000);
  std::string expected = "run %argv%" + std::string(246, '\0') + std::string("\0\0\x13\x88", 4) +
                         "KORA_VERSION_PATT:" + std::string(14, '\0') + "2.0" +
                         std::string(5, '\0');
  EXPECT_EQ(plain, expected);

  const std::string extra = "tool -d %device%";
  std::string withExtra = buildTrailer("run", &extra, 0x01020304);
  // 588 = 300 + 32-byte extra marker + 256-byte extra command.
  ASSERT_EQ(withExtra.size(), 588u);
  EXPECT_EQ(withExtra.substr(256, 4), "\x01\x02\x03\x04");
  EXPECT_EQ(withExtra.substr(260, 32), "KORA_EXTRA_TOOL_PATT:" + std::string(11, '\0'));
  EXPECT_EQ(withExtra.substr(292, 256), extra + std::string(256 - extra.size(), '\0'));
  // Offset 548 = 292 + 256: from there on, the version block matches the plain trailer's block at
  // 260.
  EXPECT_EQ(withExtra.substr(548), plain.substr(260));
}

class WritePackage : public testing::Test {
 protected:
  void SetUp() override {
    writeFile(scratch_.at("stub"), "STUB-IMAGE");
    writeFile(scratch_.at("archive.zip"), "ZIP-BYTES");
    sources_.stubPath = scratch_.at("stub");
    sources_.archivePath = scratch_.at("archive.zip");
    sources_.mainCommand = "run %argv%";
    // The listing is taken after the inputs are written, so later comparisons show any file a test
    // leaves behind, the temporary file included.
    before_ = listDir(scratch_.path());
  }

  ScratchDir scratch_;
  PackageSources sources_;
  std::set<std::string> before_;
};

TEST_F(WritePackage, WritesStubArchiveAndTrailerWithMode0755) {
  std::string error;
  sources_.hasExtraCommand = true;
  // An empty extra template still gets its section: hasExtraCommand decides, not the text. The
  // archive length 9 is the size of "ZIP-BYTES".
  sources_.extraCommand = "";
  ASSERT_EQ(writePackage(sources_, scratch_.at("pkg"), error), 0) << error;
  std::string empty;
  EXPECT_EQ(readFile(scratch_.at("pkg")),
            "STUB-IMAGEZIP-BYTES" + buildTrailer("run %argv%", &empty, 9));
  struct stat status;
  ASSERT_EQ(stat(scratch_.at("pkg").c_str(), &status), 0);
  // The 07777 mask drops the file-type bits before the mode is compared.
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  before_.insert("pkg");
  // Only "pkg" may be new, which shows that the temporary file was renamed and not left behind.
  EXPECT_EQ(listDir(scratch_.path()), before_);
}

TEST_F(WritePackage, LeavesNothingBehindWhenRefused) {
  const struct {
    const char* name;
    void (*change)(PackageSources&, const ScratchDir&);
    std::string output;  // in the scratch directory
    std::string error;
  } cases[] = {
      {"zero byte in the main template",
       [](PackageSources& s, const ScratchDir&) { s.mainCommand = std::string("a\0b", 3); },
       "pkg", "main command template holds a zero byte"},
      {"long extra template",
       [](PackageSources& s, const ScratchDir&) {
         s.hasExtraCommand = true;
         s.extraCommand = std::string(300, 'x');
       },
       "pkg", "extra command template is 300 bytes long, at most 256 are allowed"},
      {"missing stub",
       [](PackageSources& s, const ScratchDir& d) { s.stubPath = d.at("nostub"); },
       "pkg", "cannot open $D/nostub: No such file or directory"},
      {"archive is a directory",
       [](PackageSources& s, const ScratchDir& d) { s.archivePath = d.path(); },
       "pkg", "$D is not a regular file"},
      {"output directory missing", [](PackageSources&, const ScratchDir&) {},
       "missing/pkg", "cannot write $D/missing/pkg: No such file or directory"},
      {"output is a directory", [](PackageSources&, const ScratchDir&) {}, "outdir",
       "cannot write $D/outdir: Is a directory"},
  };
  // "outdir" is the target of the last case; the temporary file would go to the scratch directory,
  // so both listings must stay unchanged.
  ASSERT_EQ(mkdir(scratch_.at("outdir").c_str(), 0755), 0);
  before_.insert("outdir");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so changes do not carry over to later cases.
    PackageSources sources = sources_;
    c.change(sources, scratch_);
    std::string error;
    EXPECT_EQ(writePackage(sources, scratch_.at(c.output), error), -1);
    std::string expected = c.error;
    std::string::size_type at = expected.find("$D");
    // Only the first "$D" is replaced, and each expected message holds at most one.
    if (at != std::string::npos) expected.replace(at, 2, scratch_.path());
    EXPECT_EQ(error, expected);
    EXPECT_EQ(listDir(scratch_.path()), before_);
    EXPECT_TRUE(listDir(scratch_.at("outdir")).empty());
  }
}

}  // namespace
