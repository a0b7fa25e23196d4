// Fuzzes the command line and template expansion with quoting: whatever the
// user's arguments, directory and the target directory hold, the command line
// that the shell reads must give back exactly those values, and nothing else.
//
// Input: NUL-separated fields: the user's directory, the target directory,
// then the arguments.
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/command_line.h"
#include "launcher/run_state.h"
#include "payload/command_template.h"

extern char** environ;

namespace {

constexpr size_t kMaxArguments = 24;

std::vector<std::string> splitFields(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  return fields;
}

// What /bin/sh -c prints for `commandLine`.
std::string runShell(const std::string& commandLine) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  char* const argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                        const_cast<char*>(commandLine.c_str()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ) != 0) abort();
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status;
  waitpid(pid, &status, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields = splitFields(data, size);
  if (fields.size() < 2 || fields.size() > 2 + kMaxArguments) return 0;
  std::vector<std::string> args(fields.begin() + 2, fields.end());
  for (const std::string& arg : args) {
    // The launcher's own options are consumed, not forwarded.
    if (arg.rfind("--sfx-", 0) == 0) return 0;
  }
  std::vector<const char*> argv = {"/opt/fwpkg.bin"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());

  RunOptions options;
  std::string forwardedArgs;
  if (parseCommandLine(static_cast<int>(argv.size()), argv.data(), forwardedArgs, options) != 0) {
    return 0;
  }
  options.currentDir = fields[0];
  ExtraCommands.clear();
  ShownExtraCommands.clear();
  std::string commandLine = expandTemplate("printf '%s\\0' %argv% %current-dir% %ca-bundle.crt%",
                                           forwardedArgs, options, fields[1]);

  std::string expected;
  for (const std::string& arg : args) expected += arg + '\0';
  expected += std::string("--current-dir") + '\0' + fields[0] + "/ " + '\0';
  expected += fields[1] + "/ca-bundle.crt" + '\0';
  if (runShell(commandLine) != expected) abort();
  return 0;
}
