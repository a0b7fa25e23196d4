// Quoting of values for the system shell.
#include "common/shell_quote.h"

namespace {

// Letters and digits are tested as ASCII ranges, so every byte from 128 up, UTF-8 text included,
// is never plain and gets quoted.
bool isPlainChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '%': case '+': case '=': case ':': case ',':
    case '.': case '/': case '_': case '-':
      return true;
    default:
      return false;
  }
}

bool isPlain(const std::string& value) {
  // The empty value is not plain, so shellQuote gives '' instead of nothing, which the shell would
  // drop as no word at all.
  if (value.empty()) return false;
  for (unsigned char c : value) {
    if (!isPlainChar(c)) return false;
  }
  return true;
}

}  // namespace

std::string shellQuote(const std::string& value) {
  if (isPlain(value)) return value;
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '\'';
  for (char c : value) {
    if (c == '\'') {
      // Nothing escapes inside single quotes, so a quote closes the quoted part, adds a
      // backslashed quote and reopens it: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}
