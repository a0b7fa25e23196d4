// Writes a deterministic firmware-like payload for the benchmark: an update
// tool, a data file and a certificate bundle made of random and repetitive
// blocks, so that deflate compresses them about as well as a flash image.
// Usage: make_payload DIR
#include <stdint.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlockSize = 4096;

struct Generator {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t next() {  // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
};

// One block: random bytes (code and compressed sections of an image), or a
// short record repeated with a counter (tables, padding, strings).
void appendBlock(Generator& random, std::string& out, unsigned randomPercent) {
  size_t start = out.size();
  out.resize(start + kBlockSize);
  char* block = &out[start];
  if (random.next() % 100 < randomPercent) {
    for (size_t i = 0; i < kBlockSize; i += 8) {
      uint64_t value = random.next();
      for (size_t j = 0; j < 8; ++j) block[i + j] = static_cast<char>(value >> (8 * j));
    }
    return;
  }
  char record[64];
  unsigned tag = static_cast<unsigned>(random.next() % 4096);
  for (size_t i = 0; i < kBlockSize; i += sizeof record) {
    int n = std::snprintf(record, sizeof record, "entry %04x value %08x pad ", tag,
                          static_cast<unsigned>(i / 64));
    for (size_t j = 0; j < sizeof record; ++j) {
      block[i + j] = j < static_cast<size_t>(n) ? record[j] : '\xff';
    }
  }
}

std::string makeContent(Generator& random, size_t size, unsigned randomPercent,
                        const std::string& head) {
  std::string out = head;
  while (out.size() < size) appendBlock(random, out, randomPercent);
  out.resize(size);
  return out;
}

bool writeOut(const std::string& path, const std::string& content) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  return std::fclose(file) == 0 && ok;
}

double deflateRatio(const std::string& content) {
  uLongf bound = compressBound(content.size());
  std::vector<Bytef> packed(bound);
  if (compress2(packed.data(), &bound, reinterpret_cast<const Bytef*>(content.data()),
                content.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return 0;
  }
  return static_cast<double>(content.size()) / static_cast<double>(bound);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_payload DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Generator random;
  // The update tool is a shell script that ends at once; the bytes behind
  // its first lines are never read.
  const struct {
    const char* name;
    size_t size;
    unsigned randomPercent;
    const char* head;
  } files[] = {
      {"fwtool", 13000000, 38, "#!/bin/sh\nexit 0\n"},
      {"firmware.img", 22000000, 38, ""},
      {"ca-bundle.crt", 200000, 70, "-----BEGIN CERTIFICATE-----\n"},
  };
  for (const auto& file : files) {
    std::string content = makeContent(random, file.size, file.randomPercent, file.head);
    if (!writeOut(dir + "/" + file.name, content)) {
      std::fprintf(stderr, "make_payload: cannot write %s/%s\n", dir.c_str(), file.name);
      return 1;
    }
    std::printf("%-14s %9zu bytes, deflate %.2f:1\n", file.name, content.size(),
                deflateRatio(content));
  }
  return 0;
}
