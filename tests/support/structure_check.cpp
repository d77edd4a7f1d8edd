/*
 * Checks a script in one pass over its lines, with a stack of open blocks and two collections of
 * names, functions defined and functions called. Each line is first reduced to its code, so that
 * comments and string contents cannot open blocks or look like calls. The first word then opens or
 * closes a block, and the rest is searched for calls. Blocks left open and calls without a
 * definition are judged after the last line, because a function may be called before it is
 * defined.
 */
#include "support/structure_check.h"

#include <cctype>
#include <map>

namespace yarshift::testing {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can
  // be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The code of a line without its comment and without the contents of its
// single-quoted strings (a backslash escapes the next character inside them).
std::string CodeOf(std::string_view line) {
  std::string code;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // Skipping the escaped character keeps `\'` from ending the string: `x('a\'b;c') ; d`
      // becomes `x('')`.
      if (c == '\\' && i + 1 < line.size()) {
        ++i;
      } else if (c == '\'') {
        quoted = false;
        code.push_back('\'');
      }
      continue;
    }
    // Reached only outside quotes, so a `;` in a string does not start a comment.
    if (c == ';') break;
    if (c == '\'') quoted = true;
    code.push_back(c);
  }
  size_t end = code.find_last_not_of(" \t\r");
  code.erase(end == std::string::npos ? 0 : end + 1);
  size_t start = code.find_first_not_of(" \t");
  code.erase(0, start == std::string::npos ? code.size() : start);
  return code;
}

// Gives an empty word for code that starts with another character, such as `$x = 1`; it matches no
// keyword.
std::string FirstWord(std::string_view code) {
  size_t end = 0;
  while (end < code.size() && IsWordChar(code[end])) ++end;
  return Lower(code.substr(0, end));
}

// Tells a block `if` from a one-line `if`. The character before the match must not belong to a
// word: "if $strengthen" does not end with the word "then". `word` has to be lower case, as only
// `code` is lowered.
bool EndsWithWord(std::string_view code, std::string_view word) {
  std::string lower = Lower(code);
  if (lower.size() < word.size()) return false;
  if (lower.compare(lower.size() - word.size(), word.size(), word) != 0) return false;
  size_t before = lower.size() - word.size();
  return before == 0 || !IsWordChar(lower[before - 1]);
}

// Words that may stand before a "(" without being called, as in `if ($a)`. They are in lower case
// because names are lowered before the lookup.
const std::set<std::string>& Keywords() {
  static const std::set<std::string> words = {
      "if",           "then",     "else", "endif", "while", "wend",   "do",     "until",
      "func",         "endfunc",  "and",  "or",    "not",   "return", "global", "local",
      "continueloop", "exitloop", "for",  "to",    "next",  "exit",   "ref"};
  return words;
}

}  // namespace

std::vector<StructureProblem> CheckStructure(std::string_view script,
                                             const std::set<std::string>& knownFunctions) {
  std::vector<StructureProblem> problems;
  struct Open {
    std::string keyword;
    int line;
    bool hasElse = false;
  };
  // The innermost open block is at the back.
  std::vector<Open> open;
  std::set<std::string> defined;
  std::multimap<std::string, int> called;

  auto close = [&](int number, const std::string& opener, const std::string& closer) {
    if (open.empty() || open.back().keyword != opener) {
      problems.push_back(
          {number, closer + " without " + opener +
                       (open.empty() ? ""
                                     : " (open: " + open.back().keyword + " of line " +
                                           std::to_string(open.back().line) + ")")});
      return;
    }
    open.pop_back();
  };

  int number = 0;
  size_t pos = 0;
  // `<=` lets an empty script count as one empty line; a final newline is likewise followed by an
  // empty line, which is skipped below.
  while (pos <= script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // Searches the raw line, so a marker within a comment or a string counts as well.
    if (line.find("*** FATAL ERROR") != std::string_view::npos ||
        line.find("*** INTERNAL ERROR") != std::string_view::npos) {
      problems.push_back({number, "error line: " + std::string(CodeOf(line))});
    }
    // Has to look at the raw line too, as the marker is a comment and CodeOf would drop it. Any
    // block open inside the function prevents the closing, and the next Func then reports it.
    if (line.substr(0, kEpilogueMarker.size()) == kEpilogueMarker && open.size() == 1 &&
        open.back().keyword == "func") {
      // Nothing closes the last function of a script: the support functions
      // of the epilogue follow it directly.
      open.pop_back();
    }
    std::string code = CodeOf(line);
    if (code.empty()) continue;
    std::string word = FirstWord(code);
    if (word == "func") {
      if (!open.empty()) {
        problems.push_back({number, "Func inside an open " + open.back().keyword});
      }
      // Pushed even when another block is open, so that its own EndFunc still finds it.
      open.push_back({"func", number});
      // Starts behind the four letters of "func": `Func Foo ( $a )` has its name from 5 up to 8
      // and defines "foo".
      size_t at = 4;
      while (at < code.size() && (code[at] == ' ' || code[at] == '\t')) ++at;
      size_t nameEnd = at;
      while (nameEnd < code.size() && IsWordChar(code[nameEnd])) ++nameEnd;
      defined.insert(Lower(code.substr(at, nameEnd - at)));
      // Skips the search for calls, which would take the name before the "(" for one.
      continue;
    }
    if (word == "endfunc") {
      close(number, "func", "EndFunc");
    } else if (word == "if" && EndsWithWord(code, "then")) {
      open.push_back({"if", number});
    } else if (word == "else") {
      if (open.empty() || open.back().keyword != "if") {
        problems.push_back({number, "else outside an if"});
      } else if (open.back().hasElse) {
        problems.push_back(
            {number, "second else of the if of line " + std::to_string(open.back().line)});
      } else {
        open.back().hasElse = true;
      }
    } else if (word == "endif") {
      close(number, "if", "endif");
    } else if (word == "while") {
      open.push_back({"while", number});
    } else if (word == "wend") {
      close(number, "while", "wend");
    } else if (word == "for") {
      open.push_back({"for", number});
    } else if (word == "next") {
      close(number, "for", "next");
    } else if (word == "do") {
      open.push_back({"do", number});
    } else if (word == "until") {
      close(number, "do", "until");
    }
    // Calls: a name followed by "(" that is no variable ($name) and no keyword.
    for (size_t i = 0; i < code.size(); ++i) {
      // A word refused for the character before it is passed over whole, since each later letter
      // follows a word character: in `$arr(1)` the `$` rules out the a, and the a the first r.
      if (!IsWordChar(code[i]) || (i > 0 && (IsWordChar(code[i - 1]) || code[i - 1] == '$' ||
                                             code[i - 1] == '@' || code[i - 1] == '.'))) {
        continue;
      }
      size_t nameEnd = i;
      while (nameEnd < code.size() && IsWordChar(code[nameEnd])) ++nameEnd;
      size_t after = nameEnd;
      while (after < code.size() && (code[after] == ' ' || code[after] == '\t')) ++after;
      std::string name = Lower(code.substr(i, nameEnd - i));
      if (after < code.size() && code[after] == '(' &&
          !std::isdigit(static_cast<unsigned char>(name[0])) && !Keywords().count(name)) {
        // Every call is kept with its line, so two calls of one undefined function give two
        // problems.
        called.emplace(name, number);
      }
      // Goes on right behind the name, not behind the arguments, so `f(g(1))` yields both f and g.
      i = nameEnd - 1;
    }
  }
  for (const Open& block : open) {
    // A function that runs to the end of the script needs no EndFunc.
    if (block.keyword == "func" && &block == &open.back() && open.size() == 1) continue;
    problems.push_back({block.line, block.keyword + " never closed"});
  }
  // These problems follow the block problems and come sorted by name, then by line, so the result
  // as a whole is not in line order.
  for (const auto& [name, line] : called) {
    if (!defined.count(name) && !knownFunctions.count(name)) {
      problems.push_back({line, "call of undefined function " + name});
    }
  }
  return problems;
}

// No problems give an empty text, which a test can compare with "".
std::string DescribeProblems(const std::vector<StructureProblem>& problems) {
  std::string text;
  for (const StructureProblem& problem : problems) {
    text += "line " + std::to_string(problem.line) + ": " + problem.message + "\n";
  }
  return text;
}

}  // namespace yarshift::testing
