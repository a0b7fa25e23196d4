// Interrupting signals (SIGINT, SIGTERM, SIGHUP) during a launcher run.
// The handlers only record the signal and, while a payload command runs,
// pass SIGTERM and SIGHUP on to it; the run itself decides what to do.
#ifndef COMMON_INTERRUPTS_H_
#define COMMON_INTERRUPTS_H_

#include <sys/types.h>

/// Installs the recording handlers for SIGINT, SIGTERM and SIGHUP.
void installInterruptHandlers();

/// The first interrupting signal received since the handlers were installed,
/// or 0.
int pendingInterrupt();

/// While `pid` is above 0, SIGTERM and SIGHUP are also sent to that process.
void setInterruptForwardTarget(pid_t pid);

/// Forgets a recorded signal (for tests).
void clearPendingInterrupt();

#endif  // COMMON_INTERRUPTS_H_
