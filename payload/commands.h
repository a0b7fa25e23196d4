// Expanding and running the package's main and extra commands.
#ifndef PAYLOAD_COMMANDS_H_
#define PAYLOAD_COMMANDS_H_

#include <string>

#include "launcher/run_state.h"
#include "package/package_info.h"

/// Expands the main template (and rewrites ExtraCommands), runs it in
/// `targetDir` through the shell and returns its status: 0 to 255, or -1.
int runMainCommand(const PackageInfo& package, const std::string& forwardedArgs,
                   const std::string& targetDir, const RunOptions& options);

/// Runs every extra command in order, each announced on stdout, and returns
/// the status of the last one run (0 when none ran). Once an interrupting
/// signal has been recorded, no further command starts.
int runExtraCommands();

#endif  // PAYLOAD_COMMANDS_H_
