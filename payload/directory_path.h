// Creating the missing parent directories of an extracted file.
#ifndef PAYLOAD_DIRECTORY_PATH_H_
#define PAYLOAD_DIRECTORY_PATH_H_

/// Creates `path` as a directory with mode 0775 (less the umask), level by
/// level when it cannot be made at once; slashes and backslashes both
/// separate levels. Returns 1 when the walk reached the end of the path
/// (whether or not every level could be made), 0 for an empty path or after
/// "couldn't create directory %s" when a directory on the way is missing, and
/// -104 after "Error allocating memory" (messages on stdout).
int makeDirectoryPath(const char* path);

#endif  // PAYLOAD_DIRECTORY_PATH_H_
