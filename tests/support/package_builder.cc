// Building real packages with the generator, for end-to-end tests.
#include "tests/support/package_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/process_runner.h"
#include "tests/support/scratch_dir.h"

// A shell script used as the payload tool; FWTOOL_EXIT lets a test choose its exit status, and it
// is 0 when unset.
const char kRecordingTool[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf 'arg:[%s]\\n' \"$a\"; done\n"
    "printf 'cwd:[%s]\\n' \"$(pwd)\"\n"
    "printf 'temp:[%s]\\n' \"$TEMP\"\n"
    "exit \"${FWTOOL_EXIT:-0}\"\n";

std::vector<PayloadFile> standardPayload() {
  // The image literal is split after "\x7f" because a hex escape would otherwise take in the
  // following F. The length 11 is passed because the bytes include NULs, which would end a plain
  // C-string conversion.
  return {{"fwtool", kRecordingTool, 0755},
          {"firmware.img", std::string("\x7f" "FW\0\1\2image", 11), 0644},
          {"ca-bundle.crt", "-----BEGIN TEST BUNDLE-----\n", 0644}};
}

void buildPackage(const std::string& packagePath, const std::string& stagingDir,
                  const PackageSpec& setup) {
  // The result is ignored, so a staging directory left by an earlier build is reused.
  mkdir(stagingDir.c_str(), 0755);
  std::vector<std::string> args = {binPath("kor_fwsfx_gen"), "-o", packagePath, "-c",
                                   setup.mainCommand};
  // -x depends on withExtraCommand rather than on the text, so an empty extra template can still
  // be passed.
  if (setup.withExtraCommand) {
    args.push_back("-x");
    args.push_back(setup.extraCommand);
  }
  for (const PayloadFile& file : setup.files) {
    // Each file is staged under its own name, since the generator stores a file under its last
    // path component.
    std::string staged = stagingDir + "/" + file.name;
    writeFile(staged, file.content, file.mode);
    args.push_back(staged);
  }
  ProcessResult result = runProcess(args);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
}
