// Processes a payload command leaves behind when its shell is stopped.
#ifndef PAYLOAD_LEFTOVER_PROCESSES_H_
#define PAYLOAD_LEFTOVER_PROCESSES_H_

#include <sys/types.h>

#include <vector>

/// Makes the launcher the new parent of every process that the commands it
/// starts leave orphaned (instead of the system's init), so that it can still
/// reach them after their shell has ended.
void adoptOrphanedDescendants();

/// The process ids of this process's children.
std::vector<pid_t> listChildProcesses();

/// Sends `signalNumber` to every remaining child and waits until none is
/// left; processes they orphan on the way are adopted and handled in turn.
void stopLeftoverProcesses(int signalNumber);

#endif  // PAYLOAD_LEFTOVER_PROCESSES_H_
