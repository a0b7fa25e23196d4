#include "payload/archive_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

// One layer's open stream; the stdio layer minizip brings is the reference.
struct Layer {
  zlib_filefunc64_def functions;
  voidpf stream;

  Layer(bool descriptor, const std::string& path, const ArchiveSpan* span = nullptr) {
    if (descriptor) {
      fillDescriptorFileFunctions(functions, span);
    } else {
      fill_fopen64_filefunc(&functions);
    }
    stream = functions.zopen64_file(functions.opaque, path.c_str(),
                                    ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
  }
  ~Layer() {
    if (stream != nullptr) functions.zclose_file(functions.opaque, stream);
  }
  long seek(ZPOS64_T offset, int origin) {
    return functions.zseek64_file(functions.opaque, stream, offset, origin);
  }
  ZPOS64_T tell() { return functions.ztell64_file(functions.opaque, stream); }
  std::string read(uLong size) {
    std::string data(size, '\0');
    uLong n = functions.zread_file(functions.opaque, stream, &data[0], size);
    data.resize(n);
    return data;
  }
};

struct Step {
  int origin;
  ZPOS64_T offset;
  uLong readSize;
};

// The reads minizip makes: the backward search for the end record, header
// fields a few bytes at a time, entry data in 16 KiB pieces, and reads that
// run into or start past the end of the file.
const std::vector<Step> kSteps = {
    {ZLIB_FILEFUNC_SEEK_END, 0, 0},       {ZLIB_FILEFUNC_SEEK_SET, 38972, 1028},
    {ZLIB_FILEFUNC_SEEK_SET, 37944, 1028}, {ZLIB_FILEFUNC_SEEK_SET, 36916, 1028},
    {ZLIB_FILEFUNC_SEEK_SET, 39990, 4},    {ZLIB_FILEFUNC_SEEK_CUR, 0, 4},
    {ZLIB_FILEFUNC_SEEK_CUR, 0, 2},        {ZLIB_FILEFUNC_SEEK_CUR, 0, 4},
    {ZLIB_FILEFUNC_SEEK_SET, 0, 1},        {ZLIB_FILEFUNC_SEEK_CUR, 0, 1},
    {ZLIB_FILEFUNC_SEEK_SET, 4090, 30},    {ZLIB_FILEFUNC_SEEK_CUR, 0, 16384},
    {ZLIB_FILEFUNC_SEEK_CUR, 0, 16384},    {ZLIB_FILEFUNC_SEEK_CUR, 0, 16384},
    {ZLIB_FILEFUNC_SEEK_SET, 100, 2},      {ZLIB_FILEFUNC_SEEK_CUR, 50, 3},
    {ZLIB_FILEFUNC_SEEK_SET, 50000, 10},   {ZLIB_FILEFUNC_SEEK_SET, 50000, 20000},
    {ZLIB_FILEFUNC_SEEK_END, 0, 1},
};

TEST(DescriptorFileFunctionsTest, ReadsSeeksAndTellsAsTheStdioLayer) {
  ScratchDir scratch;
  std::string content(40000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  writeFile(scratch.at("archive.zip"), content);

  Layer reference(false, scratch.at("archive.zip"));
  Layer ours(true, scratch.at("archive.zip"));
  ASSERT_NE(reference.stream, nullptr);
  ASSERT_NE(ours.stream, nullptr);
  for (size_t i = 0; i < kSteps.size(); ++i) {
    const Step& step = kSteps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    ASSERT_EQ(ours.seek(step.offset, step.origin), reference.seek(step.offset, step.origin));
    ASSERT_EQ(ours.tell(), reference.tell());
    ASSERT_EQ(ours.read(step.readSize), reference.read(step.readSize));
    ASSERT_EQ(ours.tell(), reference.tell());
  }
  // Every byte read singly, as minizip reads header fields.
  ASSERT_EQ(ours.seek(0, ZLIB_FILEFUNC_SEEK_SET), 0);
  std::string bytes;
  for (size_t i = 0; i < content.size(); ++i) bytes += ours.read(1);
  EXPECT_EQ(bytes, content);
  EXPECT_EQ(ours.read(1), "");
  EXPECT_EQ(ours.functions.zerror_file(ours.functions.opaque, ours.stream), 0);
}

TEST(DescriptorFileFunctionsTest, OpensOnlyExistingFilesForReading) {
  ScratchDir scratch;
  writeFile(scratch.at("archive.zip"), "data");
  zlib_filefunc64_def functions;
  fillDescriptorFileFunctions(functions);
  EXPECT_EQ(functions.zopen64_file(nullptr, scratch.at("missing.zip").c_str(),
                                   ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING),
            nullptr);
  EXPECT_EQ(functions.zopen64_file(nullptr, scratch.at("archive.zip").c_str(),
                                   ZLIB_FILEFUNC_MODE_WRITE | ZLIB_FILEFUNC_MODE_CREATE),
            nullptr);
  EXPECT_EQ(readFile(scratch.at("archive.zip")), "data");

  // A directory opens, as with stdio, but reading it fails.
  Layer directory(true, scratch.path());
  ASSERT_NE(directory.stream, nullptr);
  EXPECT_EQ(directory.read(16), "");
  EXPECT_EQ(directory.read(16384), "");
  EXPECT_NE(directory.functions.zerror_file(nullptr, directory.stream), 0);
}

// An archive inside a larger file reads as a file of its own: positions
// count from its first byte and it ends where its length says.
TEST(DescriptorFileFunctionsTest, ReadsASpanAsAFileOfItsOwn) {
  ScratchDir scratch;
  writeFile(scratch.at("package"), "launcher|ARCHIVE|trailer");
  ArchiveSpan span = {9, 7};
  Layer archive(true, scratch.at("package"), &span);
  ASSERT_NE(archive.stream, nullptr);
  EXPECT_EQ(archive.read(3), "ARC");
  EXPECT_EQ(archive.read(16384), "HIVE");
  ASSERT_EQ(archive.seek(2, ZLIB_FILEFUNC_SEEK_END), 0);
  EXPECT_EQ(archive.tell(), 9u);
  EXPECT_EQ(archive.read(1), "");
  ASSERT_EQ(archive.seek(3, ZLIB_FILEFUNC_SEEK_SET), 0);
  EXPECT_EQ(archive.read(100), "HIVE");
  EXPECT_EQ(archive.functions.zerror_file(archive.functions.opaque, archive.stream), 0);
}

}  // namespace
