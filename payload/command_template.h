// Turning the package's command templates into command lines for the shell.
#ifndef PAYLOAD_COMMAND_TEMPLATE_H_
#define PAYLOAD_COMMAND_TEMPLATE_H_

#include <string>

#include "launcher/run_state.h"

/// Expands "%argv%", "%current-dir%" and "%ca-bundle.crt%" in the main
/// template and returns it. Also rewrites every entry of ExtraCommands into
/// shellQuote(directory) + "/" + the entry with "%device%" expanded, and
/// appends the entry without that prefix to ShownExtraCommands.
/// Text put in by a replacement is never searched for placeholders again.
std::string expandTemplate(const std::string& templateText, const std::string& forwardedArgs,
                           const RunOptions& options, const std::string& directory);

#endif  // PAYLOAD_COMMAND_TEMPLATE_H_
