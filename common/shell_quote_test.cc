/*
 * Checks shellQuote in two ways. The first compares it against a table of expected quoted texts.
 * The second hands every quoted value to /bin/sh, has the shell print each word between angle
 * brackets, and compares that with the original values. A value that is split, merged or expanded
 * then shows up as a mismatch.
 */
#include "common/shell_quote.h"

#include <gtest/gtest.h>

#include "tests/support/process_runner.h"

namespace {

struct QuoteCase {
  const char* value;
  const char* quoted;
};

// The cases cover the edges of the plain set (% and a leading -), the empty value, single quotes,
// shell metacharacters, a newline, non-ASCII bytes, and * and ~, which must not expand.
const QuoteCase kQuoteCases[] = {
    {"plain", "plain"},
    {"%argv%", "%argv%"},
    {"a+b=c:d,e.f/g_h-i", "a+b=c:d,e.f/g_h-i"},
    {"-rf", "-rf"},
    {"", "''"},
    {"my file.log", "'my file.log'"},
    {"a;b", "'a;b'"},
    {"it's", "'it'\\''s'"},
    {"'", "''\\'''"},
    {"$HOME `id` \"q\" \\", "'$HOME `id` \"q\" \\'"},
    {"line\nbreak", "'line\nbreak'"},
    {"caf\xc3\xa9", "'caf\xc3\xa9'"},
    {"*", "'*'"},
    {"~", "'~'"},
};

TEST(ShellQuote, QuotesExactlyTheValuesThatNeedIt) {
  for (const QuoteCase& c : kQuoteCases) {
    EXPECT_EQ(shellQuote(c.value), c.quoted) << "value: " << c.value;
  }
}

// The shell must read every quoted value back as one word equal to the value.
TEST(ShellQuote, ShellReadsBackTheOriginalValue) {
  // printf reuses its format for each argument, so every word comes out as <word>. A split or
  // merged word would change the brackets.
  std::string script = "printf '<%s>' ";
  std::string expected;
  for (const QuoteCase& c : kQuoteCases) {
    script += shellQuote(c.value) + " ";
    expected += std::string("<") + c.value + ">";
  }
  std::string all;
  // Holds every byte value from 1 to 255; NUL is left out because a C-string argument cannot hold
  // it.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  script += shellQuote(all);
  expected += "<" + all + ">";
  ProcessResult result = runProcess({"/bin/sh", "-c", script});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, expected);
}

}  // namespace
