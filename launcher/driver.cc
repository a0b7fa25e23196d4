// The order of one launcher run: work paths, command line, base and target
// directories, the package's archive, unpacking, the payload's commands, and
// the return to the user's directory with the removal of the work files.
#include "launcher/driver.h"

#include <string.h>  // strerror
#include <unistd.h>  // chdir, unlink

#include <cstdio>
#include <string>

#include "common/interrupts.h"
#include "launcher/banner.h"
#include "launcher/command_line.h"
#include "launcher/run_state.h"
#include "package/carve.h"
#include "package/package_info.h"
#include "payload/commands.h"
#include "payload/extract.h"
#include "workarea/remove_tree.h"
#include "workarea/run_paths.h"

namespace {

// Everything one run owns once its base directory exists.
struct WorkArea {
  RunOptions options;
  std::string forwardedArgs;
  std::string tempRoot;
  std::string baseDir;
  std::string targetDir;
  PackageInfo package;
};

// An extract-only request under the no-extract-list rule is handed to the
// payload instead of being carried out here.
void applyNoExtractListRule(WorkArea& work) {
  RunOptions& options = work.options;
  if (work.package.mainCommand.find(NoExtractListOption) != std::string::npos) {
    options.noExtractList = true;
  }
  if (options.extractOnly && options.noExtractList) {
    work.forwardedArgs += ' ';
    work.forwardedArgs += ExtractOnlyOption;
    options.extractOnly = false;
  } else if (options.extractOnly) {
    std::printf("Extracting to %s ...", work.targetDir.c_str());
  }
}

// The status of a run stopped by SIGINT, SIGTERM or SIGHUP before its
// payload started, as shells report a death by that signal.
int interruptedStatus() { return 128 + pendingInterrupt(); }

// From the target directory to the payload's status; every way out of here
// is followed by the return to the user's directory and the clean-up.
int runInWorkArea(WorkArea& work) {
  RunOptions& options = work.options;
  int error = createTargetDir(work.targetDir);
  if (error != 0) {
    std::fprintf(stderr, "-E- Failed to create directory %s: %s\n", work.targetDir.c_str(),
                 strerror(error));
    return LauncherFailure;
  }
  if (pendingInterrupt() != 0) return interruptedStatus();
  if (carvePackage(options.selfPath, work.baseDir, work.package) < 0) return LauncherFailure;
  if (pendingInterrupt() != 0) return interruptedStatus();
  applyNoExtractListRule(work);
  int extracted = extractArchive(work.package.archivePath, work.targetDir);
  if (pendingInterrupt() != 0) return interruptedStatus();
  if (extracted != 0) {
    std::fflush(stdout);
    std::fputs("-E- No valid attachment found\n", stderr);
    return LauncherFailure;
  }
  if (options.extractOnly) {
    std::fputs(" Done\n", stdout);
    return 0;
  }
  if (setTempVariable("TEMP", work.tempRoot) != 0) {
    std::fputs("-E- Failed to set environment variable\n", stderr);
    return LauncherFailure;
  }
  if (options.versionRequested) printBanner();
  if (pendingInterrupt() != 0) return interruptedStatus();
  // From here on an interrupt is passed on to the running command, whose
  // status then stands; no further command starts.
  int status = runMainCommand(work.package, work.forwardedArgs, work.targetDir, options);
  if (options.helpRequested && !options.versionRequested) printHelpAddendum(options);
  if (status == 0 && !ExtraCommands.empty() && !options.helpRequested &&
      !options.versionRequested && !options.queryRequested && pendingInterrupt() == 0) {
    status = runExtraCommands();
  }
  return status;
}

// Returns to the user's directory and removes what this run created.
int returnAndCleanUp(const WorkArea& work, int status) {
  if (chdir(work.options.currentDir.c_str()) != 0) {
    std::fputs("-E- Failed to change directory.\n", stderr);
    status = 1;
  }
  if (!work.options.extractDirGiven) {
    removeTree(work.baseDir);
  } else {
    if (work.package.archiveWritten) unlink(work.package.archivePath.c_str());
    if (!work.options.extractOnly) removeTree(work.targetDir);
  }
  return status;
}

}  // namespace

int runLauncher(int argc, const char* const* argv) {
  installInterruptHandlers();
  WorkArea work;
  // Without argument 0 the run goes on with an empty invocation name.
  const char* invocationName = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  if (initRunPaths(work.options, invocationName) != 0) return LauncherFailure;
  work.package.archiveWritten = false;
  if (parseCommandLine(argc, argv, work.forwardedArgs, work.options) != 0) {
    return LauncherFailure;
  }
  if (prepareBaseDir(work.options, work.tempRoot, work.baseDir) != 0) {
    std::fputs("-I- Please consider using the following options:\n", stdout);
    printHelpAddendum(work.options);
    if (work.options.versionRequested) printBanner();
    return LauncherFailure;
  }
  work.baseDir = makeAbsolute(work.baseDir);
  // The payload runs inside the target directory, where a relative TEMP
  // would name nothing: it gets the absolute form instead.
  if (work.options.extractDirGiven && !work.tempRoot.empty() && work.tempRoot[0] != '/') {
    work.tempRoot = work.baseDir;
  }
  work.targetDir = work.baseDir + "/" + work.options.programStem + "-dir";
  int status = pendingInterrupt() != 0 ? interruptedStatus() : runInWorkArea(work);
  return returnAndCleanUp(work, status);
}
