// The launcher's command line.
#include "launcher/command_line.h"

#include <cstdio>   // fputs
#include <cstring>  // strcmp

#include "common/shell_quote.h"

namespace {

// Only exact matches count, so "--HELP" or "--sfx-extract-dir=/d" are not recognised and get
// forwarded as ordinary arguments.
bool isAnyOf(const char* arg, const char* first, const char* second,
             const char* third = nullptr) {
  return std::strcmp(arg, first) == 0 || std::strcmp(arg, second) == 0 ||
         (third != nullptr && std::strcmp(arg, third) == 0);
}

// Forwarded arguments are separated by one space; the test is on the
// argument's position, so a consumed first argument leaves a leading space.
void forwardArgument(int position, const char* arg, std::string& forwardedArgs) {
  // For example, "--sfx-no-pause x" gives " x": x sits at position 2, although nothing was
  // forwarded before it.
  if (position > 1) forwardedArgs += ' ';
  forwardedArgs += shellQuote(arg);
}

}  // namespace

// "/opt/pkg/fw-update.bin" is cut after the last slash to "fw-update.bin" and then before its last
// dot to "fw-update". The backslash cut comes after the slash cut, so "dir/a\b.x" gives "b". When
// the only dot is at index 0, as in ".hidden", that dot is dropped instead, giving "hidden".
std::string programStemOf(const std::string& invocationName) {
  std::string stem = invocationName;
  std::string::size_type cut = stem.rfind('/');
  if (cut != std::string::npos) stem.erase(0, cut + 1);
  cut = stem.rfind('\\');
  if (cut != std::string::npos) stem.erase(0, cut + 1);
  cut = stem.rfind('.');
  if (cut == 0) {
    stem.erase(0, 1);
  } else if (cut != std::string::npos) {
    stem.erase(cut);
  }
  return stem;
}

int parseCommandLine(int argc, const char* const* argv, std::string& forwardedArgs,
                     RunOptions& options) {
  // The argc test comes first, so with argc 0 argv is never read and may be null. The stem is then
  // empty.
  options.programStem = programStemOf(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  int i = 1;
  while (i < argc) {
    const char* arg = argv[i];
    const bool isLast = i + 1 == argc;
    // The no-extract-list option is both recorded and forwarded to the tool.
    if (NoExtractListOption == arg) {
      options.noExtractList = true;
      forwardArgument(i, arg, forwardedArgs);
      i += 1;
    } else if (std::strcmp(arg, "--sfx-no-pause") == 0) {
      i += 1;
    } else if (std::strcmp(arg, "--sfx-extract-dir") == 0) {
      if (isLast) {
        std::fputs("-E- Destination directory not specified with --sfx-extract-dir option\n",
                   stderr);
        return -1;
      }
      // The next argument is taken as it is, even when it looks like an option. A later
      // --sfx-extract-dir overrides an earlier one.
      options.extractDir = argv[i + 1];
      options.extractDirGiven = true;
      i += 2;
    } else if (ExtractOnlyOption == arg) {
      options.extractOnly = true;
      i += 1;
    } else if (isAnyOf(arg, "-v", "--version")) {
      options.versionRequested = true;
      forwardArgument(i, arg, forwardedArgs);
      i += 1;
    } else if (isAnyOf(arg, "-h", "--help")) {
      options.helpRequested = true;
      forwardArgument(i, arg, forwardedArgs);
      i += 1;
    } else if (isAnyOf(arg, "-d", "--dev")) {
      if (isLast) {
        std::fputs("-E- Devices is not Specified\n", stderr);
        return -1;
      }
      // The value is only read here; it is examined as the next argument.
      options.deviceText = "-d " + shellQuote(argv[i + 1]);
      forwardArgument(i, arg, forwardedArgs);
      i += 1;
    } else if (isAnyOf(arg, "--no", "--query", "--online-query-psid")) {
      options.queryRequested = true;
      forwardArgument(i, arg, forwardedArgs);
      i += 1;
    } else {
      forwardArgument(i, arg, forwardedArgs);
      i += 1;
    }
  }
  // With no-extract-list in effect the return comes before the extract-only check, so
  // --sfx-extract-only is accepted without --sfx-extract-dir.
  if (options.noExtractList) return 0;
  // Missing option values return from inside the loop, so those errors win over this check, which
  // runs only after every argument.
  if (options.extractOnly && !options.extractDirGiven) {
    std::fputs("-E- --sfx-extract-only option must be used in conjunction with "
               "--sfx-extract-dir option\n",
               stderr);
    return -1;
  }
  return 0;
}
