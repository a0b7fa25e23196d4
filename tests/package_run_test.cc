// Generated packages run from a user directory as a user would run them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <regex>

#include "tests/support/package_run.h"

namespace {

// Worked template: %ca-bundle.crt% becomes the extract directory plus "/ca-bundle.crt".
// %current-dir% becomes the two arguments "--current-dir" and the user's directory plus "/ ".
// %argv% becomes the user's arguments. The doubled space yields no empty argument.
const char kWorkedTemplate[] =
    "fwtool -u --log-on-update --ssl-certificate %ca-bundle.crt% %current-dir%  %argv%";

// The payload runs inside a fresh /tmp/sfxter_ directory with six alphanumeric characters, with
// TEMP set to /tmp. That directory is gone after the run.
TEST_F(PackageRun, PassesTheExpandedCommandLineToThePayloadTool) {
  buildStandard(kWorkedTemplate);
  ProcessResult result = run({"-d", "dev0"});
  std::string target = recordedDirectory(result.out);
  EXPECT_TRUE(std::regex_match(target, std::regex("/tmp/sfxter_[A-Za-z0-9]{6}/fwpkg-dir")))
      << target;
  EXPECT_EQ(result.out,
            "arg:[-u]\n"
            "arg:[--log-on-update]\n"
            "arg:[--ssl-certificate]\n"
            "arg:[" + target + "/ca-bundle.crt]\n"
            "arg:[--current-dir]\n"
            "arg:[" + home_ + "/ ]\n"
            "arg:[-d]\n"
            "arg:[dev0]\n"
            "cwd:[" + target + "]\n"
            "temp:[/tmp]\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(pathExists(target));
  expectNoTempDirLeft();
}

// All 15 arguments arrive verbatim as single arguments, including the empty string, quotes, globs
// and placeholder names. The absent marker file proves no shell evaluated the backticks, $() or
// redirection.
TEST_F(PackageRun, HandsHostileArgumentsOverUnchangedAndRunsNothingElse) {
  buildStandard("fwtool %argv%");
  const std::string marker = scratch_.at("pwned");
  const std::vector<std::string> args = {
      "my file.log", "a;b",        "$HOME",    "`touch " + marker + "`",
      "$(touch " + marker + ")",   "",         "it's",     "\"dq\"",
      "back\\slash", "%argv%",     "%current-dir%",        "x > " + marker,
      "*",           "--sfx-other", "tab\there"};
  ProcessResult result = run(args);
  std::string expected;
  for (const std::string& arg : args) expected += "arg:[" + arg + "]\n";
  std::string target = recordedDirectory(result.out);
  expected += "cwd:[" + target + "]\ntemp:[/tmp]\n";
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(pathExists(marker));
  expectNoTempDirLeft();
}

// A working directory full of shell characters still reaches the payload as one argument with "/ "
// appended.
TEST_F(PackageRun, UserDirectoryWithShellCharactersReachesThePayloadUnchanged) {
  buildStandard("fwtool %current-dir%");
  std::string odd = scratch_.at("my dir $x \"q\" `b` it's;& \\");
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  ProcessSpec setup;
  setup.cwd = odd;
  ProcessResult result = run({}, setup);
  std::string target = recordedDirectory(result.out);
  EXPECT_EQ(result.out, "arg:[--current-dir]\narg:[" + odd + "/ ]\ncwd:[" + target +
                            "]\ntemp:[/tmp]\n");
  EXPECT_EQ(result.exitStatus, 0);
  expectNoTempDirLeft();
}

// A nonzero main status is returned as is, and the extra tool is never announced or run after it.
TEST_F(PackageRun, ReturnsTheMainCommandsStatus) {
  buildStandard("fwtool", "xtool");
  for (int status : {3, 1, 127, 255}) {
    ProcessSpec setup;
    setup.setEnv = {"FWTOOL_EXIT=" + std::to_string(status)};
    ProcessResult result = run({}, setup);
    EXPECT_EQ(result.exitStatus, status);
    EXPECT_EQ(result.out.find("Executing"), std::string::npos) << result.out;
  }
  expectNoTempDirLeft();
}

// XTOOL_EXIT=5 makes the launcher's status reveal whether the extra tool ran. With no -d, %device%
// expands to nothing and leaves two spaces. --dev is shown as -d, and a value containing a space
// is shown quoted. The query, help and version options all suppress the tool.
TEST_F(PackageRun, RunsTheExtraToolOnlyAfterAPlainSuccess) {
  buildStandard("fwtool", "xtool %device% --flag");
  struct Case {
    std::vector<std::string> args;
    bool extraRuns;
    const char* shown;
  } cases[] = {
      {{}, true, "xtool  --flag"},
      {{"-d", "dev 0"}, true, "xtool -d 'dev 0' --flag"},
      {{"--dev", "dev0"}, true, "xtool -d dev0 --flag"},
      {{"-h"}, false, ""},
      {{"--version"}, false, ""},
      {{"--no"}, false, ""},
      {{"--query"}, false, ""},
      {{"--online-query-psid"}, false, ""},
  };
  for (const Case& c : cases) {
    ProcessSpec setup;
    setup.setEnv = {"XTOOL_EXIT=5"};
    ProcessResult result = run(c.args, setup);
    std::string announcement = std::string("\n-I- Executing cmd : ") + c.shown + "\n";
    if (c.extraRuns) {
      EXPECT_EQ(result.exitStatus, 5);
      std::string::size_type at = result.out.find(announcement);
      ASSERT_NE(at, std::string::npos) << result.out;
      // The announcement follows the main command's output and precedes the tool's.
      EXPECT_LT(result.out.find("temp:["), at);
      // rfind with position 0 works as a starts-with check: the tool's output comes right after
      // the announcement.
      EXPECT_EQ(result.out.substr(at + announcement.size()).rfind("xtool:[", 0), 0u)
          << result.out;
    } else {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.out.find("Executing"), std::string::npos) << result.out;
      EXPECT_EQ(result.out.find("xtool:["), std::string::npos) << result.out;
    }
  }
  expectNoTempDirLeft();
}

TEST_F(PackageRun, ExtraToolSeesTheDeviceValueAsOneArgument) {
  buildStandard("fwtool", "xtool %device%");
  ProcessResult result = run({"-d", "dev 0;x"});
  EXPECT_EQ(result.exitStatus, 0);
  // The announcement shows the device value shell-quoted, yet xtool receives "dev 0;x" unsplit as
  // one argument.
  std::string tail = "\n-I- Executing cmd : xtool -d 'dev 0;x'\nxtool:[-d]\nxtool:[dev 0;x]\n";
  ASSERT_GE(result.out.size(), tail.size());
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
}

TEST_F(PackageRun, HelpAndVersionWrapThePayloadsOutput) {
  buildStandard("fwtool %argv%");
  ProcessResult help = run({"-h"});
  std::string target = recordedDirectory(help.out);
  std::string payloadOut = "arg:[-h]\ncwd:[" + target + "]\ntemp:[/tmp]\n";
  // The help block is appended after the payload's own output.
  EXPECT_EQ(help.out, payloadOut + kHelpAddendum);
  EXPECT_EQ(help.exitStatus, 0);

  // The banner comes before the payload; with -v no help block follows.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-v"}, std::vector<std::string>{"-h", "-v"}}) {
    ProcessResult version = run(args);
    std::string::size_type lineEnd = version.out.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    // The banner must match this shape: version numbers, a three-letter month, a space-padded day,
    // the year, an hh:mm:ss time and a hexadecimal hash.
    EXPECT_TRUE(std::regex_match(
        version.out.substr(0, lineEnd),
        std::regex("SelfExtractor 1\\.0, uxt [0-9.]+, built on [A-Z][a-z]{2} [ 0-9]{2} "
                   "[0-9]{4}, [0-9:]{8}\\. Git SHA Hash: [0-9a-f]+")))
        << version.out;
    // No help block follows when -v is present, even with -h.
    EXPECT_EQ(version.out.find("SELF EXTRACTOR OPTIONS"), std::string::npos);
    EXPECT_NE(version.out.find("arg:[-v]\n"), std::string::npos);
  }
  expectNoTempDirLeft();
}

TEST_F(PackageRun, NoExtractListHandsExtractOnlyToThePayload) {
  // On the command line, without an extract directory.
  buildStandard("fwtool %argv%");
  // Unlike in LauncherCli, --sfx-extract-only without a directory is not refused here. Both
  // options reach the payload, with --no_extract_list placed first although it was given second.
  ProcessResult result = run({"--sfx-extract-only", "--no_extract_list"});
  std::string target = recordedDirectory(result.out);
  EXPECT_EQ(result.out, "arg:[--no_extract_list]\narg:[--sfx-extract-only]\ncwd:[" + target +
                            "]\ntemp:[/tmp]\n");
  EXPECT_EQ(result.exitStatus, 0);

  // Inside the template, with an extract directory: a normal run that cleans up.
  buildStandard("fwtool --no_extract_list%argv%");
  std::string out = scratch_.at("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  result = run({"--sfx-extract-dir", out, "--sfx-extract-only"});
  EXPECT_EQ(result.out, "arg:[--no_extract_list]\narg:[--sfx-extract-only]\ncwd:[" + out +
                            "/fwpkg-dir]\ntemp:[" + out + "]\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(listDir(out).empty());

  // The help block then leaves out the extract-only lines.
  result = run({"--help"});
  // The tail of the output must be exactly the shorter help block.
  EXPECT_EQ(result.out.substr(result.out.size() - strlen(kHelpAddendumNoExtractList)),
            kHelpAddendumNoExtractList);
  expectNoTempDirLeft();
}

TEST_F(PackageRun, CleansUpByTheRunsMode) {
  buildStandard("fwtool");
  std::string out = scratch_.at("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  writeFile(out + "/keep.txt", "mine");

  // A temporary base directory goes away whole.
  ProcessResult result = run({});
  EXPECT_EQ(result.exitStatus, 0);
  expectNoTempDirLeft();

  // An extract directory keeps only what was there before.
  result = run({"--sfx-extract-dir", out});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(listDir(out), std::set<std::string>{"keep.txt"});

  // A relative extract directory: the payload gets TEMP in absolute form.
  result = run({"--sfx-extract-dir", "../out"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("cwd:[" + out + "/fwpkg-dir]\ntemp:[" + out + "]\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(listDir(out), std::set<std::string>{"keep.txt"});
  expectNoTempDirLeft();
}

TEST_F(PackageRun, ReportsAUserDirectoryThatVanishedDuringTheRun) {
  PackageSpec setup;
  // The payload deletes the directory the launcher was started from. Its own exit status is rm's,
  // so the status 1 checked below comes from the launcher failing to change back.
  setup.files = {{"fwtool", "#!/bin/sh\nrm -rf \"$FWTOOL_REMOVE\"\n", 0755}};
  setup.mainCommand = "fwtool";
  build(setup);
  std::string doomed = scratch_.at("doomed");
  ASSERT_EQ(mkdir(doomed.c_str(), 0755), 0);
  ProcessSpec runSetup;
  runSetup.cwd = doomed;
  runSetup.setEnv = {"FWTOOL_REMOVE=" + doomed};
  ProcessResult result = run({}, runSetup);
  EXPECT_EQ(result.err, "-E- Failed to change directory.\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_FALSE(pathExists(doomed));
  expectNoTempDirLeft();
}

}  // namespace
