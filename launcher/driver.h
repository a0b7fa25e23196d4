// The order of one launcher run.
#ifndef LAUNCHER_DRIVER_H_
#define LAUNCHER_DRIVER_H_

/// Runs the launcher with the process's arguments and returns the exit status.
int runLauncher(int argc, const char* const* argv);

#endif  // LAUNCHER_DRIVER_H_
