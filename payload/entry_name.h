// Checks on archive entry names, made before anything is written for them.
#ifndef PAYLOAD_ENTRY_NAME_H_
#define PAYLOAD_ENTRY_NAME_H_

#include <string>

/// True when the entry, written under the current directory, stays inside it:
/// the name is not absolute, none of its slash-separated components is "..",
/// and it holds no NUL byte (which would cut the name short for the system).
/// A backslash is an ordinary character here, as it is for the kernel.
bool entryNameStaysInside(const std::string& name);

/// True for a directory entry: the name is empty or ends in a slash or a
/// backslash (archives made on other systems separate with backslashes).
bool isDirectoryEntryName(const std::string& name);

#endif  // PAYLOAD_ENTRY_NAME_H_
