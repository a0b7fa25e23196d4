// Writing a package: the launcher stub, the archive and the trailer.
#ifndef PACKAGE_PACKAGE_WRITER_H_
#define PACKAGE_PACKAGE_WRITER_H_

#include <stdint.h>

#include <string>

/// Checks that `text` fits a command field: at most 256 bytes, no zero byte.
/// Returns false with `error` set otherwise.
bool commandTemplateFits(const std::string& text, std::string& error);

/// The trailer that follows an archive of `archiveLength` bytes: main command
/// field, length field, the extra-tool section when `extraCommand` is given,
/// version block. The templates must fit (commandTemplateFits).
std::string buildTrailer(const std::string& mainCommand, const std::string* extraCommand,
                         uint32_t archiveLength);

struct PackageSources {
  std::string stubPath;     // launcher image, copied unchanged
  std::string archivePath;  // ZIP archive, copied unchanged
  std::string mainCommand;
  bool hasExtraCommand = false;
  std::string extraCommand;
};

/// Writes the package to `outputPath` (mode 0755) through a temporary file in
/// the same directory, so that a failure leaves nothing behind and an existing
/// package is replaced only by a complete one. Returns 0, or -1 with `error`
/// set.
int writePackage(const PackageSources& sources, const std::string& outputPath,
                 std::string& error);

#endif  // PACKAGE_PACKAGE_WRITER_H_
