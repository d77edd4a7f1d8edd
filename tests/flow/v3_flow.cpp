/*
 * Cuts the converter's output into lines without comments and builds a tree of nested blocks from
 * them by recursive descent. ReadV3 makes the line list, counts marker lines and collects helper
 * names; Reader then walks the list with one cursor that its methods share. Conditions and
 * statements stay as text, to be interpreted when the program runs. The first error is kept with
 * its line number and stops the reading.
 */
#include "flow/v3_flow.h"

#include <cctype>
#include <sstream>

namespace yarshift::flow {
namespace {

// The line without its comment: a ";" outside quotes starts one.
std::string StripComment(const std::string& line) {
  // Holds the opening quote, so the other kind of quote inside is plain text. In x = "a;b" ; c
  // only the second semicolon starts a comment.
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == '\\' && i + 1 < line.size())
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

// Where the word `word` (lower case) stands outside quotes and brackets, or
// npos.
size_t FindWord(const std::string& text, const std::string& word, size_t from = 0) {
  // A match needs depth 0 and no word character on either side: "then" in "if $a then" is found at
  // 6, but not inside a string or a call's brackets.
  int depth = 0;
  char quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == '\\' && i + 1 < text.size())
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '\'' || c == '"')
      quote = c;
    else if (c == '(' || c == '[')
      ++depth;
    else if (c == ')' || c == ']')
      --depth;
    else if (depth == 0 && (i == 0 || !IsWordChar(text[i - 1])) &&
             Lower(text.substr(i, word.size())) == word &&
             (i + word.size() >= text.size() || !IsWordChar(text[i + word.size()])))
      return i;
  }
  return std::string::npos;
}

// `number` counts the lines of the output itself, for messages; it differs from the index in the
// list, which has no blank, comment or marker lines.
struct Line {
  int number;
  std::string text;   // without comment, trimmed
  std::string first;  // its first word, lower case
};

class Reader {
 public:
  Reader(const std::vector<Line>& lines, V3Program& program) : lines_(lines), program_(program) {}

  void Read() {
    while (at_ < lines_.size() && program_.error.empty()) {
      const Line& line = lines_[at_];
      if (line.first == "func") {
        Function(line);
      } else {
        std::string ended;
        // Code between functions is appended piece by piece, so `main` holds it in the order of
        // the output.
        std::vector<V3Node> nodes = Block({}, ended, true);
        program_.main.insert(program_.main.end(), nodes.begin(), nodes.end());
      }
    }
  }

 private:
  // Keeps the first error: as the callers unwind, each finds its own block unclosed and would
  // report that instead.
  void Fail(const Line& line, const std::string& why) {
    if (!program_.error.empty()) return;
    program_.error = why;
    program_.errorLine = line.number;
  }

  void Function(const Line& header) {
    ++at_;
    std::string rest = Trim(header.text.substr(4));
    size_t open = rest.find('(');
    std::string name = Lower(Trim(rest.substr(0, open)));
    V3Function function;
    if (open != std::string::npos) {
      // For "Func Foo(ref $a, $b = 1)" the list is "ref $a, $b = 1" and the parameters become "$a"
      // and "$b". Both `ref` and the default are dropped.
      std::string list = rest.substr(open + 1, rest.rfind(')') - open - 1);
      std::stringstream parts(list);
      std::string part;
      while (std::getline(parts, part, ',')) {
        part = Trim(part);
        if (Lower(part.substr(0, 4)) == "ref ") part = Trim(part.substr(4));
        size_t eq = part.find('=');
        if (eq != std::string::npos) part = Trim(part.substr(0, eq));
        if (!part.empty()) function.parameters.push_back(Lower(part));
      }
    }
    std::string ended;
    function.body = Block({"endfunc"}, ended, false);
    // `ended` is still empty when the lines ran out or an error stopped the block; Fail then
    // changes nothing in the second case.
    if (ended.empty())
      Fail(header, "Func " + name + " is never closed");
    else
      ++at_;
    program_.functions[name] = function;
  }

  // Statements up to one of `closers` (its first word is left in `ended`,
  // and the line is taken). At the top level a Func line ends the block too.
  std::vector<V3Node> Block(const std::vector<std::string>& closers, std::string& ended,
                            bool topLevel) {
    std::vector<V3Node> nodes;
    while (at_ < lines_.size() && program_.error.empty()) {
      const Line& line = lines_[at_];
      // Looked for before the IsCloser test, which would reject the block's own closer. The
      // closing line is not consumed: the caller steps over it.
      for (const std::string& closer : closers)
        if (line.first == closer) {
          ended = closer;
          return nodes;
        }
      if (line.first == "func") {
        if (!topLevel) Fail(line, "Func inside a block");
        return nodes;
      }
      if (IsCloser(line.first)) {
        Fail(line, line.first + " without its block");
        return nodes;
      }
      // Moves on first, because a statement that opens a block reads its body from at_.
      ++at_;
      nodes.push_back(Statement(line));
    }
    return nodes;
  }

  static bool IsCloser(const std::string& word) {
    return word == "endfunc" || word == "wend" || word == "until" || word == "endif" ||
           word == "else" || word == "elseif" || word == "next";
  }

  V3Node Statement(const Line& line) {
    V3Node node;
    node.line = line.number;
    std::string ended;
    if (line.first == "if") return If(line, 2);
    if (line.first == "while") {
      node.kind = V3Kind::kWhile;
      node.text = Trim(line.text.substr(5));
      node.body = Closed({"wend"}, line, ended);
    } else if (line.first == "do") {
      node.kind = V3Kind::kDo;
      node.body = Closed({"until"}, line, ended);
      // Closed has just stepped over the until line, so it is at at_ - 1; its condition follows
      // the five letters of the keyword.
      if (!ended.empty()) node.text = Trim(lines_[at_ - 1].text.substr(5));
    } else if (line.first == "for") {
      For(line, node);
    } else {
      node.text = line.text;
    }
    return node;
  }

  std::vector<V3Node> Closed(const std::vector<std::string>& closers, const Line& opener,
                             std::string& ended) {
    std::vector<V3Node> body = Block(closers, ended, false);
    if (ended.empty())
      Fail(opener, opener.first + " is never closed");
    else
      ++at_;
    return body;
  }

  // An if line (or an elseif line, whose keyword is `skip` - 2 letters
  // longer): a one-line if, or a block up to its endif.
  V3Node If(const Line& line, size_t keyword) {
    V3Node node;
    node.kind = V3Kind::kIf;
    node.line = line.number;
    size_t then = FindWord(line.text, "then");
    if (then == std::string::npos) {
      Fail(line, "if without then");
      return node;
    }
    node.text = Trim(line.text.substr(keyword, then - keyword));
    std::string rest = Trim(line.text.substr(then + 4));
    // Text after `then` makes a one-line if: the rest is read as a statement of its own and no
    // endif is expected.
    if (!rest.empty()) {
      Line inner{line.number, rest, Lower(rest.substr(0, rest.find_first_of(" \t(")))};
      node.body.push_back(Statement(inner));
      return node;
    }
    std::string ended;
    node.body = Block({"else", "elseif", "endif"}, ended, false);
    if (ended.empty()) {
      Fail(line, "if is never closed");
      return node;
    }
    const Line& closer = lines_[at_++];
    if (ended == "elseif") {
      // The nested If reads up to the shared endif and consumes it, so this level must not look
      // for another one.
      node.orElse.push_back(If(closer, 6));
    } else if (ended == "else") {
      std::string last;
      node.orElse = Block({"endif"}, last, false);
      if (last.empty())
        Fail(closer, "else is never closed");
      else
        ++at_;
    }
    return node;
  }

  void For(const Line& line, V3Node& node) {
    node.kind = V3Kind::kFor;
    std::string rest = Trim(line.text.substr(3));
    size_t eq = rest.find('=');
    size_t to = FindWord(rest, "to");
    if (eq == std::string::npos || to == std::string::npos) {
      Fail(line, "for without = and to");
      return;
    }
    // For "$i = 1 to 3" the = is at 3 and `to` at 7, which gives "$i", "1" and "3".
    node.forVariable = Lower(Trim(rest.substr(0, eq)));
    node.forFrom = Trim(rest.substr(eq + 1, to - eq - 1));
    node.forTo = Trim(rest.substr(to + 2));
    std::string ended;
    node.body = Closed({"next"}, line, ended);
  }

  const std::vector<Line>& lines_;
  V3Program& program_;
  // The next line not yet taken.
  size_t at_ = 0;
};

void NoteHelpers(const std::string& text, std::set<std::string>& helpers) {
  for (size_t at = text.find("$__"); at != std::string::npos; at = text.find("$__", at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    std::string name = Lower(text.substr(at, end - at));
    // A counter is "$__n", digits and a final "_": in "$__n12_" the first non-digit from 4 on is
    // the last character, so it is left out, while "$__n1x_" is noted.
    bool counter = name.size() > 5 && name.back() == '_' && name.compare(0, 4, "$__n") == 0 &&
                   name.find_first_not_of("0123456789", 4) == name.size() - 1;
    if (name != "$__err" && !counter) helpers.insert(name);
  }
}

}  // namespace

V3Program ReadV3(const std::string& text) {
  V3Program program;
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  bool support = false;
  while (std::getline(in, raw)) {
    ++number;
    // From here on helper names are no longer noted, but the lines are still read into the
    // program, functions included.
    if (raw.rfind("; ==== Support functions", 0) == 0) support = true;
    if (!raw.empty() && raw[0] == '*') {
      ++program.markers;
      continue;
    }
    std::string code = Trim(StripComment(raw));
    if (code.empty()) continue;
    if (!support) NoteHelpers(code, program.helpers);
    // Cutting at "(" as well lets "if(" count as the keyword `if`.
    std::string first = Lower(code.substr(0, code.find_first_of(" \t(")));
    lines.push_back({number, code, first});
  }
  Reader(lines, program).Read();
  return program;
}

}  // namespace yarshift::flow
