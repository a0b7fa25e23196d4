// Fuzzes the trailer reader and archive carving with arbitrary package bytes.
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz/fuzz_files.h"
#include "launcher/run_state.h"
#include "package/carve.h"
#include "package/trailer_layout.h"

namespace {

// Made once per process by LLVMFuzzerInitialize; every input reuses it.
std::string gDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = makeFuzzScratchDir("trailer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string package = gDir + "/package";
  const std::string archive = gDir + "/archive.zip";
  writeFuzzInput(package, data, size);
  PackageInfo info;
  // ExtraCommands is global and carvePackage adds to it. Clearing it here means the limit checks
  // below see only this input's commands.
  ExtraCommands.clear();
  int result = carvePackage(package, gDir, info);

  struct stat archiveStatus;
  const bool archiveExists = lstat(archive.c_str(), &archiveStatus) == 0;
  // Only 0 and -2 through -5 are accepted results. Any other value aborts, so the fuzzer reports
  // it.
  if (result != 0 && result != -2 && result != -3 && result != -4 && result != -5) abort();
  // lstat also succeeds on a symbolic link, so a link left at archive.zip counts as a written
  // archive.
  if (info.archiveWritten != archiveExists) abort();
  if (result == 0 && !archiveExists) abort();
  // An archive copy never holds more than the package before its trailer.
  if (archiveExists && static_cast<size_t>(archiveStatus.st_size) > size) abort();
  // Commands read from the trailer must fit kCommandFieldSize, and one package yields at most one
  // extra command.
  if (static_cast<int64_t>(info.mainCommand.size()) > kCommandFieldSize) abort();
  if (ExtraCommands.size() > 1) abort();
  for (const std::string& command : ExtraCommands) {
    if (static_cast<int64_t>(command.size()) > kCommandFieldSize) abort();
  }
  // Removed so the next input's existence check starts without a file.
  unlink(archive.c_str());
  return 0;
}
