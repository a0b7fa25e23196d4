// Turning the package's command templates into command lines for the shell.
#include "payload/command_template.h"

#include <utility>
#include <vector>

#include "common/shell_quote.h"

namespace {

// A template under expansion: runs of template text, which are searched for
// placeholders, and runs inserted by replacements, which never are. Keeping
// them apart means a forwarded argument such as "%current-dir%" reaches the
// payload literally, and a placeholder can never be assembled across the
// edge of an inserted value.
struct Piece {
  std::string text;
  bool fromTemplate;
};

void replaceAll(std::vector<Piece>& pieces, const std::string& placeholder,
                const std::string& replacement) {
  std::vector<Piece> result;
  for (Piece& piece : pieces) {
    if (!piece.fromTemplate) {
      result.push_back(std::move(piece));
      continue;
    }
    std::string::size_type start = 0;
    std::string::size_type found;
    while ((found = piece.text.find(placeholder, start)) != std::string::npos) {
      result.push_back({piece.text.substr(start, found - start), true});
      result.push_back({replacement, false});
      start = found + placeholder.size();
    }
    result.push_back({piece.text.substr(start), true});
  }
  pieces = std::move(result);
}

std::string joined(const std::vector<Piece>& pieces) {
  std::string text;
  for (const Piece& piece : pieces) text += piece.text;
  return text;
}

// A path placed between double quotes: the four characters the shell still
// treats specially there are escaped, so the path arrives unchanged.
std::string escapeForDoubleQuotes(const std::string& path) {
  std::string escaped;
  escaped.reserve(path.size());
  for (char c : path) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::string expandTemplate(const std::string& templateText, const std::string& forwardedArgs,
                           const RunOptions& options, const std::string& directory) {
  const std::string prefix = shellQuote(directory) + "/";

  std::vector<Piece> pieces = {{templateText, true}};
  replaceAll(pieces, "%argv%", forwardedArgs);
  // The user's directory is followed by "/ " inside the quotes: the payload
  // tool expects the trailing slash and space as part of the value.
  replaceAll(pieces, "%current-dir%",
             "--current-dir \"" + escapeForDoubleQuotes(options.currentDir) + "/ \" ");
  replaceAll(pieces, "%ca-bundle.crt%",
             "\"" + escapeForDoubleQuotes(directory) + "/ca-bundle.crt\"");

  for (std::string& command : ExtraCommands) {
    std::vector<Piece> extra = {{command, true}};
    replaceAll(extra, "%device%", options.deviceText);
    std::string shown = joined(extra);
    command = prefix + shown;
    ShownExtraCommands.push_back(std::move(shown));
  }
  return joined(pieces);
}
