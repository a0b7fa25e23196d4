// Processes a payload command leaves behind when its shell is stopped.
//
// The system shell does not always replace itself with the command it runs,
// so a SIGTERM passed on to the shell can end the shell alone while the
// payload tool goes on. The launcher adopts such orphans and stops them too
// before it removes the files they run from.
#include "payload/leftover_processes.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/file_io.h"

namespace {

// Children listed by the kernel for the (only) thread of this process.
bool readChildList(std::vector<pid_t>& children) {
  std::string text;
  if (!readWholeFile("/proc/self/task/" + std::to_string(getpid()) + "/children", text)) {
    return false;
  }
  const char* cursor = text.c_str();
  char* end;
  for (long pid = strtol(cursor, &end, 10); end != cursor; pid = strtol(cursor, &end, 10)) {
    children.push_back(static_cast<pid_t>(pid));
    cursor = end;
  }
  return true;
}

// The parent process id from /proc/PID/stat ("pid (comm) state ppid ..."),
// or -1. The command name may hold spaces and parentheses: the fields that
// follow are read after its last ')'.
pid_t parentOf(const char* pid) {
  std::string text;
  if (!readWholeFile(std::string("/proc/") + pid + "/stat", text)) return -1;
  std::string::size_type close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return -1;
  const char* ppid = text.c_str() + close + 4;  // past ") S "
  char* end;
  long value = strtol(ppid, &end, 10);
  return end == ppid ? -1 : static_cast<pid_t>(value);
}

// Without the kernel's child list: every process whose parent is this one.
void scanForChildren(std::vector<pid_t>& children) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  const pid_t self = getpid();
  while (struct dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    if (parentOf(entry->d_name) == self) {
      children.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
    }
  }
  closedir(proc);
}

}  // namespace

void adoptOrphanedDescendants() { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

std::vector<pid_t> listChildProcesses() {
  std::vector<pid_t> children;
  if (!readChildList(children)) scanForChildren(children);
  return children;
}

void stopLeftoverProcesses(int signalNumber) {
  for (;;) {
    std::vector<pid_t> children = listChildProcesses();
    if (children.empty()) {
      // Reap whatever ended between the listing and now.
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      return;
    }
    for (pid_t child : children) kill(child, signalNumber);
    for (pid_t child : children) {
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
}
