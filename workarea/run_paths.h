// The places a run works in: the user's directory, the launcher's own path,
// the base and target directories, and TEMP for the payload.
#ifndef WORKAREA_RUN_PATHS_H_
#define WORKAREA_RUN_PATHS_H_

#include <string>

#include "launcher/run_state.h"

/// Records the user's directory and the launcher's own path, and resets the
/// option flags. Returns 0, or 252 after "-E- Failed to get CWD." on stderr.
int initRunPaths(RunOptions& options, const std::string& invocationName);

/// Creates a fresh "/tmp/sfxter_XXXXXX" (TEMP "/tmp"), or accepts the
/// "--sfx-extract-dir" directory as typed. A run that will start the payload
/// refuses a directory on a file system mounted without execute permission.
/// Returns 0, or -1 after a message.
int prepareBaseDir(const RunOptions& options, std::string& tempRoot, std::string& baseDir);

/// The canonical absolute form of a relative path; an absolute or empty path,
/// or one that cannot be resolved, comes back unchanged.
std::string makeAbsolute(const std::string& path);

/// Creates `path` with mode 0777 (less the umask), first removing whatever
/// stands there. Returns 0, or the error number of the failed creation.
int createTargetDir(const std::string& path);

/// Sets an environment variable for this process and what it runs.
/// Returns 0 or -1.
int setTempVariable(const std::string& name, const std::string& value);

#endif  // WORKAREA_RUN_PATHS_H_
