// The launcher's version banner and the help block for its own options.
#ifndef LAUNCHER_BANNER_H_
#define LAUNCHER_BANNER_H_

#include "launcher/run_state.h"

/// Writes "SelfExtractor 1.0, <package version>, built on <date>, <time>.
/// Git SHA Hash: <revision>" and a line end on stdout.
void printBanner();

/// Writes the "SELF EXTRACTOR OPTIONS" block on stdout; the extract-only
/// lines are left out while the no-extract-list rule is in effect.
void printHelpAddendum(const RunOptions& options);

#endif  // LAUNCHER_BANNER_H_
