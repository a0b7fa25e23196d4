// Reporting what a launcher would find in a package, and checking its archive.
#ifndef TOOLS_PACKAGE_INSPECT_H_
#define TOOLS_PACKAGE_INSPECT_H_

#include <string>

/// Prints the package's layout, templates and entries on stdout, one
/// "key: value" per line, and reads every entry to check its CRC. Returns the
/// exit status: 0 for a sound package, 1 after a message on stderr.
int inspectPackage(const std::string& packagePath);

/// `text` with backslashes doubled and control bytes written as \xNN, so
/// that it stays on one line.
std::string escapeForLine(const std::string& text);

#endif  // TOOLS_PACKAGE_INSPECT_H_
