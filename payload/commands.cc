// Expanding and running the package's main and extra commands.
#include "payload/commands.h"

#include <cstdio>

#include "common/interrupts.h"
#include "common/shell_quote.h"
#include "payload/command_template.h"
#include "payload/shell_command.h"

int runMainCommand(const PackageInfo& package, const std::string& forwardedArgs,
                   const std::string& targetDir, const RunOptions& options) {
  std::string expanded = expandTemplate(package.mainCommand, forwardedArgs, options, targetDir);
  // The payload tool is started by its full path, whatever the search path.
  return runShellCommand(shellQuote(targetDir) + "/" + expanded);
}

int runExtraCommands() {
  int status = 0;
  for (std::size_t i = 0; i < ExtraCommands.size(); ++i) {
    // A run that is being stopped starts nothing more.
    if (pendingInterrupt() != 0) break;
    const std::string& shown = i < ShownExtraCommands.size() ? ShownExtraCommands[i]
                                                             : ExtraCommands[i];
    std::printf("\n-I- Executing cmd : %s\n", shown.c_str());
    // A failing extra command does not stop the later ones; the last one's
    // status is the result.
    status = runShellCommand(ExtraCommands[i]);
  }
  return status;
}
