// Interrupting signals during a launcher run.
#include "common/interrupts.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t gPendingSignal = 0;
volatile pid_t gForwardTarget = 0;

// Async-signal-safe: records and forwards, nothing else.
void onInterrupt(int signalNumber) {
  if (gPendingSignal == 0) gPendingSignal = signalNumber;
  pid_t target = gForwardTarget;
  if (target > 0 && (signalNumber == SIGTERM || signalNumber == SIGHUP)) {
    kill(target, signalNumber);
  }
}

}  // namespace

void installInterruptHandlers() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller chose to ignore (nohup, say) stays ignored.
    struct sigaction previous;
    if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signalNumber, &action, nullptr);
  }
}

int pendingInterrupt() { return gPendingSignal; }

void setInterruptForwardTarget(pid_t pid) { gForwardTarget = pid; }

void clearPendingInterrupt() { gPendingSignal = 0; }
