/*
 * Tests programStemOf on a table of invocation names, and tests parseCommandLine through the parse
 * helper. The helper puts a fixed program path in front of the arguments and captures stderr. The
 * parse tests cover four things: how forwarded arguments are quoted and spaced, which flags each
 * recognised option sets, the device value being parsed a second time, and the -E- messages for
 * incomplete command lines, including which error wins when several apply. A last test runs the
 * parser with no arguments at all and a null argv.
 */
#include "launcher/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StemCase {
  const char* invocationName;
  const char* stem;
};

// The cases cover both separators, several dots, a dot only at the front, a trailing dot or slash,
// an empty name, a dot inside a directory name, and spaces, which are kept.
TEST(ProgramStemOf, KeepsLastComponentWithoutExtension) {
  const StemCase cases[] = {
      {"/opt/pkg/fw-update.bin", "fw-update"},
      {"./fw.update.run", "fw.update"},
      {"a\\b.x", "b"},
      {"dir/a\\b.x", "b"},
      {".hidden", "hidden"},
      {".a.b", ".a"},
      {"name.", "name"},
      {"dir/", ""},
      {".", ""},
      {"plain", "plain"},
      {"", ""},
      {"dir.d/name", "name"},
      {" spaced name .bin", " spaced name "},
  };
  for (const StemCase& c : cases) {
    EXPECT_EQ(programStemOf(c.invocationName), c.stem) << "name: " << c.invocationName;
  }
}

struct ParseResult {
  int result = 0;
  std::string forwardedArgs;
  RunOptions options;
  std::string err;
};

// argv[0] is always "/opt/pkg/fwpkg.bin", so the expected stem is "fwpkg" and the arguments start
// at position 1. stderr is captured so each test can check the exact error text.
ParseResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "/opt/pkg/fwpkg.bin");
  ParseResult parsed;
  testing::internal::CaptureStderr();
  parsed.result = parseCommandLine(static_cast<int>(args.size()), args.data(),
                                   parsed.forwardedArgs, parsed.options);
  parsed.err = testing::internal::GetCapturedStderr();
  return parsed;
}

struct ForwardCase {
  std::vector<const char*> args;
  const char* forwardedArgs;
};

TEST(ParseCommandLine, ForwardsArgumentsQuotedAndSpacedByPosition) {
  // The leading-space cases come from a consumed first argument. A consumed last argument leaves
  // no trailing space, as in "x --sfx-extract-dir /d", which gives "x".
  const ForwardCase cases[] = {
      {{}, ""},
      {{"a", "b", "c"}, "a b c"},
      {{"--sfx-no-pause", "x"}, " x"},
      {{"x", "--sfx-no-pause", "y"}, "x y"},
      {{"--sfx-extract-dir", "/d", "x"}, " x"},
      {{"x", "--sfx-extract-dir", "/d"}, "x"},
      {{"my file.log", "a;b"}, "'my file.log' 'a;b'"},
      {{"", "it's"}, "'' 'it'\\''s'"},
      {{"--HELP", "--sfx-extract-dir=/d"}, "--HELP --sfx-extract-dir=/d"},
      {{"--dev", "dev0"}, "--dev dev0"},
      {{"-d", "--help"}, "-d --help"},
      {{"-v", "--no", "--query", "--online-query-psid"}, "-v --no --query --online-query-psid"},
      {{"--no_extract_list"}, "--no_extract_list"},
  };
  for (const ForwardCase& c : cases) {
    ParseResult parsed = parse(c.args);
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.forwardedArgs, c.forwardedArgs);
    EXPECT_EQ(parsed.err, "");
  }
}

TEST(ParseCommandLine, NoArgumentsLeaveEverythingClear) {
  // An empty argument list must leave every flag false and deviceText empty, and still fill in the
  // stem.
  ParseResult parsed = parse({});
  const RunOptions& o = parsed.options;
  EXPECT_EQ(parsed.result, 0);
  EXPECT_EQ(o.programStem, "fwpkg");
  EXPECT_FALSE(o.extractDirGiven || o.extractOnly || o.helpRequested || o.versionRequested ||
               o.queryRequested || o.noExtractList);
  EXPECT_EQ(o.deviceText, "");
}

TEST(ParseCommandLine, SetsFlagsFromRecognisedOptions) {
  ParseResult parsed = parse({"--sfx-extract-dir", "/d", "--sfx-extract-only"});
  EXPECT_EQ(parsed.result, 0);
  EXPECT_EQ(parsed.forwardedArgs, "");
  EXPECT_EQ(parsed.options.extractDir, "/d");
  EXPECT_TRUE(parsed.options.extractDirGiven);
  EXPECT_TRUE(parsed.options.extractOnly);

  // The value of --sfx-extract-dir is taken as it is, never as an option.
  parsed = parse({"--sfx-extract-dir", "--sfx-extract-only"});
  EXPECT_EQ(parsed.result, 0);
  EXPECT_EQ(parsed.options.extractDir, "--sfx-extract-only");
  EXPECT_FALSE(parsed.options.extractOnly);

  // An empty --sfx-extract-dir value is taken, and the later "/last" then replaces it.
  parsed = parse({"--sfx-extract-dir", "", "--sfx-extract-dir", "/last"});
  EXPECT_EQ(parsed.options.extractDir, "/last");

  // None of these three options takes a value, so all three set their flags from a single parse.
  parsed = parse({"-h", "--version", "--query"});
  EXPECT_TRUE(parsed.options.helpRequested);
  EXPECT_TRUE(parsed.options.versionRequested);
  EXPECT_TRUE(parsed.options.queryRequested);
}

TEST(ParseCommandLine, DeviceValueIsQuotedAndExaminedAgain) {
  ParseResult parsed = parse({"--dev", "dev0"});
  EXPECT_EQ(parsed.options.deviceText, "-d dev0");

  parsed = parse({"-d", "--help"});
  EXPECT_EQ(parsed.options.deviceText, "-d --help");
  EXPECT_TRUE(parsed.options.helpRequested);

  // Both -d options and their values are forwarded and quoted, but deviceText keeps only the last
  // value.
  parsed = parse({"-d", "my dev", "-d", "last"});
  EXPECT_EQ(parsed.options.deviceText, "-d last");
  EXPECT_EQ(parsed.forwardedArgs, "-d 'my dev' -d last");

  parsed = parse({"-d", "a b"});
  EXPECT_EQ(parsed.options.deviceText, "-d 'a b'");

  // A device value that is itself --sfx-extract-dir is consumed as that option.
  parsed = parse({"-d", "--sfx-extract-dir", "/x"});
  EXPECT_EQ(parsed.result, 0);
  // deviceText takes the raw option name. The next pass then consumes --sfx-extract-dir with /x as
  // its value, so only -d is forwarded.
  EXPECT_EQ(parsed.options.deviceText, "-d --sfx-extract-dir");
  EXPECT_EQ(parsed.options.extractDir, "/x");
  EXPECT_EQ(parsed.forwardedArgs, "-d");
}

TEST(ParseCommandLine, NoExtractListLiftsTheExtractDirRequirement) {
  ParseResult parsed = parse({"--sfx-extract-only", "--no_extract_list"});
  EXPECT_EQ(parsed.result, 0);
  // The leading space appears because --no_extract_list is at position 2, after the consumed
  // --sfx-extract-only.
  EXPECT_EQ(parsed.forwardedArgs, " --no_extract_list");
  EXPECT_TRUE(parsed.options.extractOnly);
  EXPECT_TRUE(parsed.options.noExtractList);
}

struct ErrorCase {
  std::vector<const char*> args;
  const char* message;
};

TEST(ParseCommandLine, RejectsIncompleteCommandLines) {
  const char* const kDestination =
      "-E- Destination directory not specified with --sfx-extract-dir option\n";
  const char* const kDevices = "-E- Devices is not Specified\n";
  const char* const kConjunction =
      "-E- --sfx-extract-only option must be used in conjunction with --sfx-extract-dir "
      "option\n";
  // Each case has only one message in the expected stderr, so it also checks that the parser stops
  // at its first error.
  const ErrorCase cases[] = {
      {{"--sfx-extract-dir"}, kDestination},
      {{"a", "--sfx-extract-dir"}, kDestination},
      {{"-d"}, kDevices},
      {{"x", "--dev"}, kDevices},
      {{"--sfx-extract-only"}, kConjunction},
      {{"a", "--sfx-extract-only", "b"}, kConjunction},
      // An error in an earlier argument wins.
      {{"-d", "--sfx-extract-dir"}, kDestination},
      {{"--sfx-extract-only", "-d"}, kDevices},
  };
  for (const ErrorCase& c : cases) {
    ParseResult parsed = parse(c.args);
    EXPECT_EQ(parsed.result, -1) << c.message;
    EXPECT_EQ(parsed.err, c.message);
  }
}

TEST(ParseCommandLine, WithoutArgumentZeroTheStemIsEmpty) {
  std::string forwarded;
  RunOptions options;
  // A null argv with argc 0 checks that argv[0] is never read.
  const char* const* noArgs = nullptr;
  EXPECT_EQ(parseCommandLine(0, noArgs, forwarded, options), 0);
  EXPECT_EQ(options.programStem, "");
  EXPECT_EQ(forwarded, "");
}

}  // namespace
