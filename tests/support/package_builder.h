// Building real packages with the generator, for end-to-end tests.
#ifndef TESTS_SUPPORT_PACKAGE_BUILDER_H_
#define TESTS_SUPPORT_PACKAGE_BUILDER_H_

#include <string>
#include <vector>

struct PayloadFile {
  std::string name;
  std::string content;
  int mode = 0644;
};

struct PackageSpec {
  std::vector<PayloadFile> files;
  std::string mainCommand;
  std::string extraCommand;  // empty: no extra-tool section
  bool withExtraCommand = false;
};

/// A payload tool that prints each argument as "arg:[value]", then its
/// directory and TEMP, and exits with $FWTOOL_EXIT (default 0).
extern const char kRecordingTool[];

/// The usual payload: "fwtool" (kRecordingTool, 0755), "firmware.img" and
/// "ca-bundle.crt" (0644).
std::vector<PayloadFile> standardPayload();

/// Builds `setup` into the package `packagePath` with kor_fwsfx_gen, staging
/// the files in `stagingDir`. Fails the current test when the generator fails.
void buildPackage(const std::string& packagePath, const std::string& stagingDir,
                  const PackageSpec& setup);

#endif  // TESTS_SUPPORT_PACKAGE_BUILDER_H_
