// A real package damaged in every region, by truncation and by single-bit
// flips: the launcher must never be killed, never run the payload on data
// that fails its check, end with a status the rules give, and leave no work
// directory behind.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/package_run.h"

namespace {

constexpr int kTrailerSize = 300;
// Sanitizer builds start every launcher far more slowly: they try a tenth.
#ifdef SFX_SAMPLE_SPARSELY
constexpr size_t kSampleFactor = 10;
#else
constexpr size_t kSampleFactor = 1;
#endif
// No region gets more than about this many variants, however large it is
// (an unstripped launcher carries megabytes of debugging sections).
constexpr size_t kMaxVariantsPerRegion = 300 / kSampleFactor;

size_t stepFor(size_t regionSize, size_t step) {
  return std::max(step * kSampleFactor, regionSize / kMaxVariantsPerRegion);
}

uint32_t readLittle(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

uint64_t readLittle64(const std::string& bytes, size_t at) {
  return static_cast<uint64_t>(readLittle(bytes, at + 4, 4)) << 32 | readLittle(bytes, at, 4);
}

struct Region {
  std::string name;
  size_t begin;
  size_t end;
  size_t step;  // every step-th byte is flipped
};

// The parts of the launcher image that the loader does not map (sections
// without the alloc flag, the section header table), as one region of
// offsets. Damage to the mapped machine code itself is beyond what any
// program can survive.
Region unmappedImageRegion(const std::string& package, std::vector<size_t>& offsets) {
  std::vector<std::pair<size_t, size_t>> ranges;
  uint64_t tableOffset = readLittle64(package, 0x28);
  uint32_t entrySize = readLittle(package, 0x3a, 2);
  uint32_t count = readLittle(package, 0x3c, 2);
  ranges.push_back({tableOffset, tableOffset + entrySize * count});
  for (uint32_t i = 0; i < count; ++i) {
    size_t header = tableOffset + i * entrySize;
    uint32_t type = readLittle(package, header + 4, 4);
    uint64_t flags = readLittle64(package, header + 8);
    uint64_t offset = readLittle64(package, header + 0x18);
    uint64_t size = readLittle64(package, header + 0x20);
    const uint32_t kNoBits = 8;
    const uint64_t kAlloc = 2;
    if (type != kNoBits && (flags & kAlloc) == 0 && size > 0) ranges.push_back({offset, offset + size});
  }
  size_t total = 0;
  size_t first = package.size();
  for (const auto& range : ranges) {
    total += range.second - range.first;
    first = std::min(first, range.first);
  }
  const size_t step = stepFor(total, 7);
  size_t position = 0;
  for (const auto& range : ranges) {
    for (size_t at = range.first; at < range.second; ++at, ++position) {
      if (position % step == 0) offsets.push_back(at);
    }
  }
  return {"unmapped image", first, package.size(), step};
}

// Local headers, entry data and the central directory of the archive that
// starts at `start` and ends at `end`, found through its central directory.
std::vector<Region> archiveRegions(const std::string& package, size_t start, size_t end) {
  std::vector<Region> regions;
  size_t record = package.rfind(std::string("PK\5\6", 4), end);
  size_t directory = start + readLittle(package, record + 16, 4);
  regions.push_back({"central directory", directory, end, 1});
  for (size_t entry = directory; entry < record;) {
    uint32_t compressed = readLittle(package, entry + 20, 4);
    uint32_t nameLength = readLittle(package, entry + 28, 2);
    uint32_t extraLength = readLittle(package, entry + 30, 2);
    uint32_t commentLength = readLittle(package, entry + 32, 2);
    size_t local = start + readLittle(package, entry + 42, 4);
    size_t data = local + 30 + readLittle(package, local + 26, 2) + readLittle(package, local + 28, 2);
    regions.push_back({"local header", local, data, 1});
    regions.push_back({"entry data", data, data + compressed, 41});
    entry += 46 + nameLength + extraLength + commentLength;
  }
  return regions;
}

std::string cksumOf(const std::string& path) {
  ProcessResult result = runProcess({"/bin/sh", "-c", "printf %s \"$(cksum < \"$0\")\"", path});
  return result.out;
}

class DamagedPackage : public PackageRun {
 protected:
  void SetUp() override {
    PackageRun::SetUp();
    std::string image = incompressibleBytes(3000);
    for (int i = 0; i < 100; ++i) image += "flash block " + std::to_string(i % 7) + " padding\n";
    std::string bundle = "-----BEGIN TEST BUNDLE-----\n" + std::string(500, 'c') + "\n";
    std::string stage = scratch_.at("expect");
    ASSERT_EQ(mkdir(stage.c_str(), 0755), 0);
    writeFile(stage + "/image", image);
    writeFile(stage + "/bundle", bundle);
    // The payload checks its own data; it reports data that differs.
    std::string tool = "#!/bin/sh\n"
                       "[ \"$(cksum < firmware.img)\" = '" + cksumOf(stage + "/image") +
                       "' ] || echo BAD-DATA\n"
                       "[ \"$(cksum < ca-bundle.crt)\" = '" + cksumOf(stage + "/bundle") +
                       "' ] || echo BAD-DATA\n"
                       "echo payload-ran\n";
    PackageSpec setup;
    setup.files = {{"fwtool", tool, 0755}, {"firmware.img", image, 0644},
                  {"ca-bundle.crt", bundle, 0644}};
    setup.mainCommand = "fwtool";
    build(setup);
    original_ = readFile(package_);
    stubSize_ = readFile(binPath("sfx_stub")).size();
  }

  // Runs one damaged variant and checks what the rules allow.
  void runVariant(const std::string& bytes, const std::string& what) {
    writeFile(package_, bytes, 0755);
    ProcessResult result = run({});
    ++variants_;
    ASSERT_EQ(result.termSignal, 0) << what;
    EXPECT_EQ(result.out.find("BAD-DATA"), std::string::npos) << what;
    const bool payloadRan = result.out.find("payload-ran") != std::string::npos;
    if (result.exitStatus == 252) {
      EXPECT_FALSE(payloadRan) << what;
      // Every line the launcher wrote is an error line (an archive copy
      // that ran short of input ends with no message at all).
      for (size_t at = 0; at < result.err.size(); at = result.err.find('\n', at) + 1) {
        EXPECT_EQ(result.err.compare(at, 4, "-E- "), 0) << what << "\n" << result.err;
        if (result.err.find('\n', at) == std::string::npos) break;
      }
    } else {
      // The payload ran on intact data, or the shell could not start the
      // payload tool whose name or mode the damage changed.
      EXPECT_TRUE(payloadRan || result.exitStatus == 126 || result.exitStatus == 127)
          << what << " status " << result.exitStatus << "\n" << result.out << result.err;
    }
  }

  // Runs the package with one bit of byte `at` flipped.
  void flipBit(size_t at, const std::string& regionName) {
    std::string bytes = original_;
    int bit = static_cast<int>(at % 8);
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
    runVariant(bytes, regionName + " byte " + std::to_string(at) + " bit " + std::to_string(bit));
  }

  std::string original_;
  size_t stubSize_ = 0;
  int variants_ = 0;
};

TEST_F(DamagedPackage, TruncatedAnywhereAfterTheMappedImage) {
  std::vector<size_t> unused;
  const size_t firstCut = unmappedImageRegion(original_, unused).begin;
  const size_t archiveEnd = original_.size() - kTrailerSize;
  for (size_t length = firstCut; length < original_.size();) {
    runVariant(original_.substr(0, length), "cut to " + std::to_string(length));
    // Every length within the trailer, a sample elsewhere.
    length += length >= archiveEnd ? stepFor(kTrailerSize, 1)
              : length < stubSize_ ? stepFor(stubSize_ - firstCut, 97)
                                   : stepFor(archiveEnd - stubSize_, 23);
  }
  RecordProperty("variants", variants_);
  std::printf("truncations tried: %d\n", variants_);
  expectNoTempDirLeft();
}

TEST_F(DamagedPackage, SingleBitFlipsInEveryRegion) {
  const size_t archiveEnd = original_.size() - kTrailerSize;
  std::vector<size_t> imageOffsets;
  const Region image = unmappedImageRegion(original_, imageOffsets);
  for (size_t at : imageOffsets) flipBit(at, image.name);
  std::vector<Region> regions = archiveRegions(original_, stubSize_, archiveEnd);
  regions.push_back({"main command field", archiveEnd, archiveEnd + 256, 3});
  regions.push_back({"length field", archiveEnd + 256, archiveEnd + 260, 1});
  regions.push_back({"version marker", archiveEnd + 260, archiveEnd + 292, 1});
  regions.push_back({"version field", archiveEnd + 292, archiveEnd + 300, 1});
  for (const Region& region : regions) {
    const size_t step = stepFor(region.end - region.begin, region.step);
    for (size_t at = region.begin; at < region.end && !HasFatalFailure(); at += step) {
      flipBit(at, region.name);
    }
  }
  std::printf("bit flips tried: %d\n", variants_);
  expectNoTempDirLeft();
}

}  // namespace
