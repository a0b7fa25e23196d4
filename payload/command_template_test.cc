// Tests for expanding the main and extra command templates.
#include "payload/command_template.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ExpandTemplate : public testing::Test {
 protected:
  static void clearLists() {
    ExtraCommands.clear();
    ShownExtraCommands.clear();
  }
  void SetUp() override { clearLists(); }
  void TearDown() override { clearLists(); }
};

struct MainCase {
  const char* name;
  const char* templateText;
  const char* forwardedArgs;
  const char* currentDir;
  const char* directory;
  const char* expected;
};

TEST_F(ExpandTemplate, MainTemplate) {
  const MainCase cases[] = {
      {"worked example",
       "roruvadivova -u --log-on-update --ssl-certificate %ca-bundle.crt% %current-dir%  %argv%",
       "-d dev0", "/home/op", "/tmp/sfxter_q7Lm2Z/fwpkg-dir",
       "roruvadivova -u --log-on-update --ssl-certificate "
       "\"/tmp/sfxter_q7Lm2Z/fwpkg-dir/ca-bundle.crt\" --current-dir \"/home/op/ \"   -d dev0"},
      {"no placeholders", "tool -x 'a b'", "a", "/h", "/t", "tool -x 'a b'"},
      {"nothing forwarded", "tool %argv% -y", "", "/h", "/t", "tool  -y"},
      {"argv twice", "tool %argv%|%argv%%argv%", "a 'b c'", "/h", "/t",
       "tool a 'b c'|a 'b c'a 'b c'"},
      {"placeholders forwarded stay literal", "tool %argv%",
       "%argv% %current-dir% %ca-bundle.crt% %device%", "/h", "/t",
       "tool %argv% %current-dir% %ca-bundle.crt% %device%"},
      {"no placeholder assembled around an empty value", "tool %current%argv%-dir%", "", "/h",
       "/t", "tool %current-dir%"},
      {"current dir twice", "%current-dir%%current-dir%", "", "/h", "/t",
       "--current-dir \"/h/ \" --current-dir \"/h/ \" "},
      {"paths escaped between double quotes", "t %current-dir%%ca-bundle.crt%", "",
       "/home/my dir/\"q\"$HOME`id`\\x'", "/tmp/a b/$(x)\"`\\",
       "t --current-dir \"/home/my dir/\\\"q\\\"\\$HOME\\`id\\`\\\\x'/ \" "
       "\"/tmp/a b/\\$(x)\\\"\\`\\\\/ca-bundle.crt\""},
      {"device left alone in the main template", "tool %device% %DEVICE% %Argv%", "", "/h", "/t",
       "tool %device% %DEVICE% %Argv%"},
      {"unfinished placeholders", "%argv %current-dir %ca-bundle.crt", "x", "/h", "/t",
       "%argv %current-dir %ca-bundle.crt"},
  };
  for (const MainCase& c : cases) {
    RunOptions options;
    options.currentDir = c.currentDir;
    options.deviceText = "-d dev0";
    EXPECT_EQ(expandTemplate(c.templateText, c.forwardedArgs, options, c.directory), c.expected)
        << c.name;
  }
  EXPECT_TRUE(ShownExtraCommands.empty());
}

struct ExtraCase {
  const char* name;
  const char* extraTemplate;
  const char* deviceText;
  const char* directory;
  const char* shown;
  const char* command;
};

TEST_F(ExpandTemplate, ExtraTemplates) {
  const ExtraCase cases[] = {
      {"worked example", "xtool %device%", "-d dev0", "/tmp/sfxter_q7Lm2Z/fwpkg-dir",
       "xtool -d dev0", "/tmp/sfxter_q7Lm2Z/fwpkg-dir/xtool -d dev0"},
      {"no device", "xtool %device% -q", "", "/t", "xtool  -q", "/t/xtool  -q"},
      {"main placeholders left alone", "x %argv% %current-dir% %ca-bundle.crt%", "-d d", "/t",
       "x %argv% %current-dir% %ca-bundle.crt%", "/t/x %argv% %current-dir% %ca-bundle.crt%"},
      {"device value holding the placeholder", "x %device%%device%", "-d %device%", "/t",
       "x -d %device%-d %device%", "/t/x -d %device%-d %device%"},
      {"directory quoted", "x %device%", "-d 'a b'", "/tmp/my 'dir'",
       "x -d 'a b'", "'/tmp/my '\\''dir'\\'''/x -d 'a b'"},
  };
  for (const ExtraCase& c : cases) {
    clearLists();
    ExtraCommands = {c.extraTemplate};
    RunOptions options;
    options.currentDir = "/h";
    options.deviceText = c.deviceText;
    EXPECT_EQ(expandTemplate("main %argv% %device%", "a", options, c.directory), "main a %device%")
        << c.name;
    EXPECT_EQ(ShownExtraCommands, std::vector<std::string>{c.shown}) << c.name;
    EXPECT_EQ(ExtraCommands, std::vector<std::string>{c.command}) << c.name;
  }
}

TEST_F(ExpandTemplate, RewritesEveryExtraCommandInOrder) {
  ExtraCommands = {"first %device%", "second", "third %device% %device%"};
  RunOptions options;
  options.deviceText = "-d x";
  expandTemplate("main", "", options, "/t");
  EXPECT_EQ(ShownExtraCommands,
            (std::vector<std::string>{"first -d x", "second", "third -d x -d x"}));
  EXPECT_EQ(ExtraCommands,
            (std::vector<std::string>{"/t/first -d x", "/t/second", "/t/third -d x -d x"}));
}

}  // namespace
