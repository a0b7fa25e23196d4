// Recursive removal of the launcher's work files.
#ifndef WORKAREA_REMOVE_TREE_H_
#define WORKAREA_REMOVE_TREE_H_

#include <string>

/// Removes whatever stands at `path`: a directory with everything below it, a
/// file, or a symbolic link (the link itself; links are never followed). A
/// missing path is no error. Entries that cannot be removed are named on
/// stderr and left, and the removal goes on. "/" and "" are refused.
/// Returns 0 when everything was removed, -1 otherwise.
int removeTree(const std::string& path);

#endif  // WORKAREA_REMOVE_TREE_H_
