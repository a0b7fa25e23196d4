// Tests for running the main and extra commands: what reaches the payload
// through the shell, the announcements and the statuses.
#include "payload/commands.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/interrupts.h"
#include "launcher/command_line.h"
#include "tests/support/scratch_dir.h"

namespace {

// Records its arguments NUL-separated in $ARGS_OUT.
constexpr const char* kRecordingPayload =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$ARGS_OUT\"\n";
// Says it ran and exits with its first argument.
constexpr const char* kStatusPayload = "#!/bin/sh\necho \"ran $1\"\nexit \"$1\"\n";

std::vector<std::string> splitAtNul(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  std::string::size_type end;
  while ((end = text.find('\0', start)) != std::string::npos) {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

class Commands : public testing::Test {
 protected:
  void SetUp() override {
    ExtraCommands.clear();
    ShownExtraCommands.clear();
    char* cwd = getcwd(nullptr, 0);
    savedCwd_ = cwd != nullptr ? cwd : ".";
    free(cwd);
    // Anything a broken quoting lets the shell run would create this here.
    ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
    setenv("ARGS_OUT", scratch_.at("args").c_str(), 1);
  }
  void TearDown() override {
    ExtraCommands.clear();
    ShownExtraCommands.clear();
    unsetenv("ARGS_OUT");
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
  }

  // A target directory holding the two payload tools.
  std::string makeTargetDir(const std::string& name) {
    std::string dir = scratch_.at(name);
    EXPECT_EQ(mkdir(dir.c_str(), 0755), 0);
    writeFile(dir + "/payload", kRecordingPayload, 0755);
    writeFile(dir + "/status", kStatusPayload, 0755);
    return dir;
  }
  std::vector<std::string> receivedArgs() { return splitAtNul(readFile(scratch_.at("args"))); }
  bool injectionRan() { return pathExists(scratch_.at("pwned")); }

  ScratchDir scratch_;
  std::string savedCwd_;
};

std::string allBytesExcept(char left) {
  std::string bytes;
  for (int c = 1; c < 256; ++c) {
    if (c != left) bytes += static_cast<char>(c);
  }
  return bytes;
}

// Values travel command line -> ForwardedArgs -> template -> /bin/sh -> the
// payload tool, and must arrive byte for byte with nothing else run.
TEST_F(Commands, HostileValuesReachThePayloadUnchanged) {
  const std::string device = "dev 0;touch pwned";
  std::vector<std::string> values = {
      "my file.log", "a;b", "; touch pwned", "$(touch pwned)", "`touch pwned`",
      "' ; touch pwned ; '", "\" ; touch pwned ; \"", "it's", "a\nb;touch pwned", "",
      "$HOME", "\\", "\\'", "*", "~", "a  b", "%argv%", "%current-dir%", "%ca-bundle.crt%",
      "%device%", allBytesExcept(0)};
  for (int c = 1; c < 256; ++c) values.push_back(std::string(1, static_cast<char>(c)));

  const std::string targetNames[] = {
      "pkg dir $(touch pwned) `touch pwned` \";touch pwned;\" ';touch pwned;' \\ \n",
      allBytesExcept('/')};
  const std::string currentDir =
      "/home/o p/\"$(touch pwned)\"/`touch pwned`/'x'/\\/\n;touch pwned;/" + allBytesExcept('/');

  for (const std::string& targetName : targetNames) {
    ExtraCommands.clear();
    ShownExtraCommands.clear();
    std::string targetDir = makeTargetDir(targetName);
    std::vector<const char*> argv = {"/opt/pkg/fwpkg.bin", "-d", device.c_str()};
    for (const std::string& value : values) argv.push_back(value.c_str());
    std::string forwardedArgs;
    RunOptions options;
    ASSERT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), forwardedArgs, options),
              0);
    options.currentDir = currentDir;
    PackageInfo package;
    package.mainCommand = "payload %ca-bundle.crt% %current-dir% %argv%";
    ExtraCommands = {"payload %device% %argv%"};

    EXPECT_EQ(runMainCommand(package, forwardedArgs, targetDir, options), 0);
    std::vector<std::string> expected = {targetDir + "/ca-bundle.crt", "--current-dir",
                                         currentDir + "/ ", "-d", device};
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(receivedArgs(), expected);

    testing::internal::CaptureStdout();
    EXPECT_EQ(runExtraCommands(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n-I- Executing cmd : payload -d 'dev 0;touch pwned' %argv%\n");
    EXPECT_EQ(receivedArgs(), (std::vector<std::string>{"-d", device, "%argv%"}));
    EXPECT_FALSE(injectionRan());
  }
}

// The tool is found by its full path in the target directory, not through
// the search path or the current directory.
TEST_F(Commands, MainCommandRunsFromTheTargetDirectoryWithItsStatus) {
  std::string targetDir = makeTargetDir("pkg");
  RunOptions options;
  PackageInfo package;
  for (int code : {0, 3}) {
    package.mainCommand = "status " + std::to_string(code);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runMainCommand(package, "", targetDir, options), code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ran " + std::to_string(code) + "\n");
  }
}

TEST_F(Commands, ExtraCommandsAllRunInOrderAndTheLastStatusCounts) {
  std::string targetDir = makeTargetDir("pkg");
  RunOptions options;
  PackageInfo package;
  package.mainCommand = "status 0";
  ExtraCommands = {"status 4", "status 0", "status 9 %device%", "status 2"};
  options.deviceText = "-d dev0";
  testing::internal::CaptureStdout();
  ASSERT_EQ(runMainCommand(package, "", targetDir, options), 0);
  int status = runExtraCommands();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ran 0\n"
            "\n-I- Executing cmd : status 4\nran 4\n"
            "\n-I- Executing cmd : status 0\nran 0\n"
            "\n-I- Executing cmd : status 9 -d dev0\nran 9\n"
            "\n-I- Executing cmd : status 2\nran 2\n");
  EXPECT_EQ(status, 2);

  ExtraCommands.clear();
  ShownExtraCommands.clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(runExtraCommands(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Once the launcher has been told to stop, no further extra command starts.
TEST_F(Commands, NoExtraCommandStartsAfterAnInterrupt) {
  std::string output = scratch_.at("output");
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    FILE* redirected = std::freopen(output.c_str(), "w", stdout);
    if (redirected == nullptr) _exit(100);
    installInterruptHandlers();
    ExtraCommands = {"kill -TERM $PPID", "touch second-ran"};
    ShownExtraCommands = {"first", "second"};
    runExtraCommands();
    std::fflush(stdout);
    _exit(pendingInterrupt());
  }
  ASSERT_GT(child, 0);
  int waitStatus = 0;
  ASSERT_EQ(waitpid(child, &waitStatus, 0), child);
  EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == SIGTERM);
  EXPECT_EQ(readFile(output), "\n-I- Executing cmd : first\n");
  EXPECT_FALSE(pathExists(scratch_.at("second-ran")));
}

}  // namespace
