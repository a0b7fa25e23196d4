// The package generator run as a user would: building packages, refusing
// bad input without leaving anything behind, and inspecting packages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "package/zip_writer.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_dir.h"

namespace {

const time_t kToolTime = 1700000000;  // even: ZIP times have two-second steps
// Also even, so the entry lines can show this time exactly, without rounding.
const time_t kDataTime = 1600000002;

// Runs the generator binary as a separate process with `args`, so exit status, standard output and
// standard error can all be checked.
ProcessResult gen(std::vector<std::string> args) {
  args.insert(args.begin(), binPath("kor_fwsfx_gen"));
  return runProcess(args);
}

// Lines of --inspect as key -> values, in order.
std::map<std::string, std::vector<std::string>> parseInspect(const std::string& out) {
  // Splits at the first ": " of each line, so a value may itself contain ": ". Lines without it
  // are skipped, and a key seen again gets its values appended in order; the three "entry" lines
  // become one key with three values. A last line without a newline is still read.
  std::map<std::string, std::vector<std::string>> fields;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    size_t colon = line.find(": ");
    if (colon != std::string::npos) fields[line.substr(0, colon)].push_back(line.substr(colon + 2));
    start = end + 1;
  }
  return fields;
}

// Formats in the local time zone with the layout the entry lines use, so the expectation matches
// whatever zone the test runs in.
std::string localStamp(time_t value) {
  struct tm local;
  localtime_r(&value, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Sets both access and modification time to `value`; failures are not checked and would only show
// up as mismatches later.
void setTimeAndMode(const std::string& path, time_t value, mode_t mode) {
  struct timespec times[2] = {{value, 0}, {value, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  chmod(path.c_str(), mode);
}

// Each test starts with in/ holding three inputs of known size, time and mode, and an empty out/,
// all inside a fresh scratch directory.
class Generator : public testing::Test {
 protected:
  void SetUp() override {
    mkdir(in("").c_str(), 0755);
    mkdir(scratch_.at("out").c_str(), 0755);
    writeFile(in("tool"), "#!/bin/sh\necho update\n");
    setTimeAndMode(in("tool"), kToolTime, 0755);
    std::string data;
    // A fixed seed gives the same data on every run, with unsigned arithmetic wrapping. The loop
    // stops at the first record that reaches 60000 bytes, so the exact size is read back from the
    // file where it is needed.
    unsigned value = 12345;
    while (data.size() < 60000) {
      value = value * 1103515245 + 12345;
      data += "record " + std::to_string(value % 100000) + "\n";
    }
    writeFile(in("data.bin"), data);
    setTimeAndMode(in("data.bin"), kDataTime, 0640);
    // Twelve bytes, the size the inspect test expects for this entry; mode 0444 checks that a
    // read-only input is still packed.
    writeFile(in("ca-bundle.crt"), "certificate\n");
    setTimeAndMode(in("ca-bundle.crt"), kDataTime, 0444);
  }

  std::string in(const std::string& name) { return scratch_.at("in/" + name); }
  std::string out(const std::string& name) { return scratch_.at("out/" + name); }
  std::vector<std::string> inputs() { return {in("tool"), in("data.bin"), in("ca-bundle.crt")}; }

  // Puts -o first; the caller's options and inputs follow in the order given.
  ProcessResult build(const std::string& output, const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {"-o", output};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return gen(args);
  }

  ScratchDir scratch_;
};

// The main template has a double space and several placeholders, and inspect must return it
// unchanged, so nothing is expanded or normalised when it is stored.
TEST_F(Generator, InspectReportsWhatWentIn) {
  const std::string main = "tool --ssl %ca-bundle.crt% %current-dir%  %argv%";
  const std::string extra = "tool -d %device% 'quoted \\ text'";
  std::vector<std::string> args = {"--command", main, "--extra-command", extra};
  for (const std::string& file : inputs()) args.push_back(file);
  ProcessResult built = build(out("fw.bin"), args);
  ASSERT_EQ(built.exitStatus, 0) << built.err;
  EXPECT_EQ(built.err, "");
  // Only the package itself may appear in out/; any temporary file from building must be gone.
  EXPECT_EQ(listDir(scratch_.at("out")), std::set<std::string>{"fw.bin"});
  struct stat status;
  ASSERT_EQ(stat(out("fw.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);

  ProcessResult inspected = gen({"--inspect", out("fw.bin")});
  ASSERT_EQ(inspected.exitStatus, 0) << inspected.err;
  auto fields = parseInspect(inspected.out);
  // The default stub is the one built beside the generator, unchanged.
  const std::string stub = readFile(binPath("sfx_stub"));
  const std::string package = readFile(out("fw.bin"));
  // The package starts with the stub's bytes unchanged, and the archive begins right after them.
  EXPECT_EQ(package.substr(0, stub.size()), stub);
  EXPECT_EQ(fields["file size"], std::vector<std::string>{std::to_string(package.size())});
  EXPECT_EQ(fields["stub size"], std::vector<std::string>{std::to_string(stub.size())});
  EXPECT_EQ(fields["archive offset"], std::vector<std::string>{std::to_string(stub.size())});
  EXPECT_EQ(fields["archive length"],
            std::vector<std::string>{std::to_string(package.size() - stub.size() - 588)});
  EXPECT_EQ(fields["trailing bytes"], std::vector<std::string>{"0"});
  EXPECT_EQ(fields["main command"], std::vector<std::string>{main});
  // The backslash comes back doubled: the line format escapes it.
  EXPECT_EQ(fields["extra command"],
            std::vector<std::string>{"tool -d %device% 'quoted \\\\ text'"});
  EXPECT_EQ(fields["entries"], std::vector<std::string>{"3"});
  // Entries come in the order the inputs were given. The mode is printed as a full octal st_mode,
  // with the regular-file type bits before the permissions. The tool script is 22 bytes:
  // "#!/bin/sh\n" is 10 and "echo update\n" is 12.
  EXPECT_EQ(fields["entry"],
            (std::vector<std::string>{
                "100755 22 " + localStamp(kToolTime) + " tool",
                "100640 " + std::to_string(readFile(in("data.bin")).size()) + " " +
                    localStamp(kDataTime) + " data.bin",
                "100444 12 " + localStamp(kDataTime) + " ca-bundle.crt"}));
  EXPECT_EQ(fields["check"], std::vector<std::string>{"ok"});
}

// Building twice from the same inputs must give identical bytes, which means nothing that differs
// between runs is written into the package.
TEST_F(Generator, SameInputsGiveTheSameBytes) {
  std::vector<std::string> args = {"-c", "tool %argv%"};
  for (const std::string& file : inputs()) args.push_back(file);
  ASSERT_EQ(build(out("a.bin"), args).exitStatus, 0);
  ASSERT_EQ(build(out("b.bin"), args).exitStatus, 0);
  EXPECT_EQ(readFile(out("a.bin")), readFile(out("b.bin")));
  // Writing over an existing package replaces it whole.
  ASSERT_EQ(build(out("a.bin"), args).exitStatus, 0);
  EXPECT_EQ(readFile(out("a.bin")), readFile(out("b.bin")));
}

// A prepared archive holding a directory entry and a stored file, given with an explicit stub and
// an empty main template, is copied into the package unchanged.
TEST_F(Generator, TakesAReadyZipByteForByte) {
  std::string error;
  ZipEntry entry;
  entry.name = "payload/";
  entry.unixMode = 040755;
  ZipEntry file;
  file.name = "payload/tool";
  file.data = "stored, not deflated";
  file.compress = false;
  ASSERT_EQ(writeZipArchive(in("ready.zip"), {entry, file}, error), 0) << error;
  ProcessResult built = build(out("fw.bin"), {"-c", "", "-s", binPath("sfx_stub"), "--zip",
                                              in("ready.zip")});
  ASSERT_EQ(built.exitStatus, 0) << built.err;

  ProcessResult inspected = gen({"--inspect", out("fw.bin")});
  ASSERT_EQ(inspected.exitStatus, 0) << inspected.err;
  auto fields = parseInspect(inspected.out);
  const std::string zip = readFile(in("ready.zip"));
  const std::string package = readFile(out("fw.bin"));
  size_t offset = std::stoul(fields["archive offset"].at(0));
  EXPECT_EQ(package.substr(offset, zip.size()), zip);
  // Exactly 300 bytes follow the copied archive, so nothing is added between the archive and what
  // comes after it.
  EXPECT_EQ(package.size(), offset + zip.size() + 300);
  EXPECT_EQ(fields["archive length"], std::vector<std::string>{std::to_string(zip.size())});
  EXPECT_EQ(fields["main command"], std::vector<std::string>{""});
  // Without -x the inspect output has no "extra command" line at all, not even an empty one.
  EXPECT_EQ(fields.count("extra command"), 0u);
  // The directory entry counts as one of the two entries.
  EXPECT_EQ(fields["entries"], std::vector<std::string>{"2"});
  EXPECT_EQ(fields["check"], std::vector<std::string>{"ok"});
}

// 256 bytes is the largest template accepted for both fields; the next test shows 257 being
// refused.
TEST_F(Generator, AcceptsATemplateOfExactly256Bytes) {
  const std::string full(256, 'a');
  ProcessResult built = build(out("fw.bin"), {"-c", full, "-x", full, in("tool")});
  ASSERT_EQ(built.exitStatus, 0) << built.err;
  auto fields = parseInspect(gen({"--inspect", out("fw.bin")}).out);
  EXPECT_EQ(fields["main command"], std::vector<std::string>{full});
  EXPECT_EQ(fields["extra command"], std::vector<std::string>{full});
}

// Status 1 means an input or output could not be used and status 2 means a usage error, where the
// usage text follows the message. Only the start of standard error is compared.
TEST_F(Generator, RefusesBadInputAndLeavesNothingBehind) {
  mkdir(in("other").c_str(), 0755);
  writeFile(in("other/tool"), "second tool");
  mkdir(out("existing-dir").c_str(), 0755);
  const std::string longTemplate(257, 'a');
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  } cases[] = {
      {{"-o", out("fw.bin"), "-c", longTemplate, in("tool")}, 1,
       "kor_fwsfx_gen: main command template is 257 bytes long, at most 256 are allowed\n"},
      {{"-o", out("fw.bin"), "-c", "", "-x", longTemplate, in("tool")}, 1,
       "kor_fwsfx_gen: extra command template is 257 bytes long, at most 256 are allowed\n"},
      {{"-o", out("fw.bin"), "-c", "x", in("tool"), in("missing")}, 1,
       "kor_fwsfx_gen: cannot read " + in("missing") + ": No such file or directory\n"},
      {{"-o", out("fw.bin"), "-c", "x", in("other")}, 1,
       "kor_fwsfx_gen: " + in("other") + " is not a regular file\n"},
      {{"-o", out("fw.bin"), "-c", "x", in("tool"), in("other/tool")}, 1,
       "kor_fwsfx_gen: more than one input would be stored as tool\n"},
      {{"-o", out("fw.bin"), "-c", "x", "-s", in("no-stub"), in("tool")}, 1,
       "kor_fwsfx_gen: cannot open " + in("no-stub") + ": No such file or directory\n"},
      {{"-o", out("fw.bin"), "-c", "x", "-z", in("missing.zip")}, 1,
       "kor_fwsfx_gen: cannot open " + in("missing.zip") + ": No such file or directory\n"},
      {{"-o", out("no-dir/fw.bin"), "-c", "x", in("tool")}, 1,
       "kor_fwsfx_gen: cannot write " + out("no-dir/fw.bin") + ": No such file or directory\n"},
      {{"-o", out("existing-dir"), "-c", "x", in("tool")}, 1,
       "kor_fwsfx_gen: cannot write " + out("existing-dir") + ": Is a directory\n"},
      {{"-o", out("fw.bin"), "-c", "x", "--frobnicate", in("tool")}, 2,
       "kor_fwsfx_gen: unknown option '--frobnicate'\nUsage: "},
      {{"-o", out("fw.bin"), "-q", "-c", "x", in("tool")}, 2,
       "kor_fwsfx_gen: unknown option '-q'\nUsage: "},
      {{"-o", out("fw.bin"), in("tool"), "-c"}, 2,
       "kor_fwsfx_gen: option '-c' needs a value\nUsage: "},
      {{"-c", "x", in("tool")}, 2, "kor_fwsfx_gen: no output given (-o PACKAGE)\nUsage: "},
      {{"-o", out("fw.bin"), in("tool")}, 2,
       "kor_fwsfx_gen: no main command template given (-c TEMPLATE)\nUsage: "},
      {{"-o", out("fw.bin"), "-c", "x"}, 2,
       "kor_fwsfx_gen: no payload given (FILE... or -z)\nUsage: "},
      {{"-o", out("fw.bin"), "-c", "x", "-z", in("tool"), in("tool")}, 2,
       "kor_fwsfx_gen: give either FILE... or -z, not both\nUsage: "},
      {{"-o", out("fw.bin"), "-o", out("fw2.bin"), "-c", "x", in("tool")}, 2,
       "kor_fwsfx_gen: option '-o' given twice\nUsage: "},
      {{"--inspect", out("fw.bin"), in("tool")}, 2,
       "kor_fwsfx_gen: --inspect takes a package and nothing else\nUsage: "},
  };
  const std::set<std::string> before = listDir(scratch_.at("out"));
  for (const auto& c : cases) {
    // Labels each case by its first two arguments and its last, which tells the cases apart in a
    // failure report.
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " ... " + c.args.back());
    ProcessResult result = gen(c.args);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(result.out, "");
    // Checked after every case: a refused run must not leave a package, partial or otherwise, in
    // out/, even when the error is found after reading inputs.
    EXPECT_EQ(listDir(scratch_.at("out")), before);
    EXPECT_TRUE(listDir(out("existing-dir")).empty());
  }
}

TEST_F(Generator, InspectRefusesDamagedPackages) {
  ASSERT_EQ(build(out("fw.bin"), {"-c", "run", in("data.bin"), in("tool")}).exitStatus, 0);
  const std::string good = readFile(out("fw.bin"));
  writeFile(in("not.zip"), "not a zip");
  // The generator accepts bytes that are not a ZIP through -z without checking them; only inspect
  // catches this.
  ASSERT_EQ(build(out("notzip.bin"), {"-c", "run", "-z", in("not.zip")}).exitStatus, 0);
  const size_t offset = readFile(binPath("sfx_stub")).size();

  std::string flipped = good;
  // Inside the first entry's deflated data: past its 30-byte local header and name.
  flipped[offset + 30 + 8 + 200] ^= 0x55;
  std::string badVersion = good;
  // The last 8 bytes of the package are the layout version field, and its first three characters
  // become "1.0".
  badVersion.replace(good.size() - 8, 3, "1.0");
  std::string badLength = good;
  // Forty-four bytes from the end is where the 4-byte archive length field begins, right after the
  // 256-byte main command field; only its first byte is changed.
  badLength[good.size() - 44] = 0x7f;
  const struct {
    const char* name;
    std::string content;
    std::string errPart;
  } cases[] = {
      {"flipped byte in compressed data", flipped, "kor_fwsfx_gen: entry data.bin: "},
      {"no trailer", readFile(binPath("sfx_stub")),
       "-E- Failed to find version pattern, kor_fwsfx_gen is older than expected : '2.0'"},
      {"layout version 1.0", badVersion, "-E- Extractor layout version : '1.0' differs"},
      {"archive length too large", badLength, "does not match the bytes before its trailer"},
      {"archive not a ZIP", readFile(out("notzip.bin")), "is not a readable ZIP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(out("damaged.bin"), c.content);
    ProcessResult result = gen({"--inspect", out("damaged.bin")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(c.errPart), std::string::npos) << result.err;
    // Every refusal ends with a complete line.
    EXPECT_EQ(result.err.back(), '\n');
  }
  // The unchanged package still passes.
  writeFile(out("damaged.bin"), good);
  EXPECT_EQ(gen({"--inspect", out("damaged.bin")}).exitStatus, 0);
}

TEST_F(Generator, PrintsHelpAndVersion) {
  ProcessResult help = gen({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: kor_fwsfx_gen -o PACKAGE -c TEMPLATE", 0), 0u);
  EXPECT_NE(help.out.find("entry: MODE SIZE YYYY-MM-DD HH:MM:SS NAME"), std::string::npos);

  ProcessResult version = gen({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  const std::string prefix = "kor_fwsfx_gen ";
  ASSERT_GT(version.out.size(), prefix.size() + 1);
  EXPECT_EQ(version.out.substr(0, prefix.size()), prefix);
  std::string number = version.out.substr(prefix.size());
  EXPECT_EQ(number.back(), '\n');
  number.pop_back();
  // Requires exactly two dots and only digits and dots, as in "1.4.2"; whether each part is
  // non-empty is not checked.
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << number;
  EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << number;
}

}  // namespace
