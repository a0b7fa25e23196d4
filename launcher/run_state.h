// The state one launcher run owns, and the process-wide lists and option texts.
#ifndef LAUNCHER_RUN_STATE_H_
#define LAUNCHER_RUN_STATE_H_

#include <string>
#include <vector>

/// Exit status when the launcher fails before or instead of running the payload.
constexpr int LauncherFailure = 252;

/// The run's flags and texts, filled by initRunPaths and parseCommandLine.
struct RunOptions {
  bool extractDirGiven = false;   // "--sfx-extract-dir" was given with a value
  bool extractOnly = false;       // "--sfx-extract-only"; cleared by the no-extract-list rule
  bool helpRequested = false;     // "-h" or "--help" among the arguments
  bool versionRequested = false;  // "-v" or "--version" among the arguments
  bool queryRequested = false;    // "--no", "--query" or "--online-query-psid" among the arguments
  std::string extractDir;         // value that followed "--sfx-extract-dir", as typed
  std::string currentDir;         // the user's directory when the launcher started
  std::string programStem;        // invocation name's last component without its extension
  std::string selfPath;           // path of the launcher's own file (the package)
  std::string deviceText;         // "" or "-d " + quoted value of the last "-d"/"--dev"
  bool noExtractList = false;     // "--no_extract_list" on the command line or in the main template
};

/// Extra tool commands: templates appended by the trailer reader, rewritten in
/// place into runnable command lines before the main command runs.
extern std::vector<std::string> ExtraCommands;
/// The extra commands as shown to the user (without the directory in front).
extern std::vector<std::string> ShownExtraCommands;
/// "--sfx-extract-only".
extern const std::string ExtractOnlyOption;
/// "--no_extract_list".
extern const std::string NoExtractListOption;

#endif  // LAUNCHER_RUN_STATE_H_
