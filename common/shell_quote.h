// Quoting of values for the system shell.
#ifndef COMMON_SHELL_QUOTE_H_
#define COMMON_SHELL_QUOTE_H_

#include <string>

/// Returns text that /bin/sh reads as exactly one word equal to `value`.
/// A non-empty value made only of ASCII letters, digits and % + = : , . / _ -
/// comes back unchanged; anything else is wrapped in single quotes, with each
/// single quote inside written as '\'' and the empty value as ''.
std::string shellQuote(const std::string& value);

#endif  // COMMON_SHELL_QUOTE_H_
