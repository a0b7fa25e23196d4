// The launcher's command line: its own "--sfx-" options and the arguments
// forwarded to the payload tool.
#ifndef LAUNCHER_COMMAND_LINE_H_
#define LAUNCHER_COMMAND_LINE_H_

#include <string>

#include "launcher/run_state.h"

/// Fills `options` and appends the forwarded arguments, each shell-quoted, to
/// `forwardedArgs`. Returns 0, or -1 after writing an "-E- " line on stderr.
int parseCommandLine(int argc, const char* const* argv, std::string& forwardedArgs,
                     RunOptions& options);

/// The invocation name's last component ("/" then backslash) without its
/// last extension; a leading "." that is the only one is dropped instead.
std::string programStemOf(const std::string& invocationName);

#endif  // LAUNCHER_COMMAND_LINE_H_
