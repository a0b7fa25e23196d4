// Process-wide lists and option texts; they live until the process ends.
#include "launcher/run_state.h"

std::vector<std::string> ExtraCommands;
std::vector<std::string> ShownExtraCommands;
const std::string ExtractOnlyOption = "--sfx-extract-only";
const std::string NoExtractListOption = "--no_extract_list";
