// A fixture for end-to-end runs of a generated package from a user directory.
#ifndef TESTS_SUPPORT_PACKAGE_RUN_H_
#define TESTS_SUPPORT_PACKAGE_RUN_H_

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/package_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_dir.h"

class PackageRun : public testing::Test {
 protected:
  void SetUp() override;

  /// Builds the package `fwpkg.bin` in the scratch directory.
  void build(const PackageSpec& setup);
  /// Builds the standard payload with `mainCommand` (and an extra command).
  void buildStandard(const std::string& mainCommand);
  void buildStandard(const std::string& mainCommand, const std::string& extraCommand);

  /// Runs the package (argv[0] = its path) from the user directory.
  ProcessResult run(const std::vector<std::string>& args, ProcessSpec setup = {});

  /// No /tmp/sfxter_* directory was left behind by the runs.
  void expectNoTempDirLeft() const;

  ScratchDir scratch_;
  std::string home_;     // the user's directory the package runs from
  std::string package_;  // path of the generated package
  std::set<std::string> tempDirsBefore_;
};

/// The text that the recording tool printed for its directory ("cwd:[...]").
std::string recordedDirectory(const std::string& out);
/// `out` with every occurrence of `text` replaced by `placeholder`.
std::string replaceAll(std::string out, const std::string& text, const std::string& placeholder);

/// The launcher's help block for its own options, with the extract-only lines.
extern const char kHelpAddendum[];
/// The same block without the extract-only lines.
extern const char kHelpAddendumNoExtractList[];

#endif  // TESTS_SUPPORT_PACKAGE_RUN_H_
