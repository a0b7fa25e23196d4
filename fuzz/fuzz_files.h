// Scratch files shared by the fuzz targets.
#ifndef FUZZ_FUZZ_FILES_H_
#define FUZZ_FUZZ_FILES_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

/// A fresh directory for one fuzz target's files; aborts when it cannot be made.
std::string makeFuzzScratchDir(const char* target);

/// Replaces `path` with the input bytes; aborts when it cannot be written.
void writeFuzzInput(const std::string& path, const uint8_t* data, size_t size);

#endif  // FUZZ_FUZZ_FILES_H_
