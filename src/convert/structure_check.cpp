#include "convert/structure_check.h"

#include <cctype>
#include <map>
#include <utility>

#include "text/case_fold.h"

namespace yarshift {

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Puts into `code` the code of a line without its comment and without the
// contents of its single-quoted strings, without surrounding blanks. Inside
// a string a backslash escapes a quote or a backslash after it and stands
// for itself before any other character, as the converter writes strings.
// Outside quotes the text is copied in runs.
void CodeOf(std::string_view line, std::string& code) {
  code.clear();
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (quoted) {
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\'' || line[i + 1] == '\\')) {
        ++i;
      } else if (line[i] == '\'') {
        quoted = false;
        code.push_back('\'');
      }
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ';' && line[end] != '\'') ++end;
    code.append(line.substr(i, end - i));
    if (end == line.size() || line[end] == ';') break;
    code.push_back('\'');
    quoted = true;
    i = end;
  }
  size_t end = code.find_last_not_of(" \t\r");
  code.erase(end == std::string::npos ? 0 : end + 1);
  size_t start = code.find_first_not_of(" \t");
  code.erase(0, start == std::string::npos ? code.size() : start);
}

std::string CodeOf(std::string_view line) {
  std::string code;
  CodeOf(line, code);
  return code;
}

std::string FirstWord(std::string_view code) {
  size_t end = 0;
  while (end < code.size() && IsWordChar(code[end])) ++end;
  return LowerAscii(code.substr(0, end));
}

bool EndsWithWord(std::string_view code, std::string_view word) {
  if (code.size() < word.size()) return false;
  const size_t before = code.size() - word.size();
  for (size_t i = 0; i < word.size(); ++i) {
    if (LowerAscii(code[before + i]) != word[i]) return false;
  }
  return before == 0 || !IsWordChar(code[before - 1]);
}

const std::set<std::string>& Keywords() {
  static const std::set<std::string> words = {
      "if",           "then",     "else", "endif", "while", "wend",   "do",     "until",
      "func",         "endfunc",  "and",  "or",    "not",   "return", "global", "local",
      "continueloop", "exitloop", "for",  "to",    "next",  "exit",   "ref"};
  return words;
}

// True when the first word of the line is one of the block keywords, in
// any letter case.
bool StartsWithBlockKeyword(std::string_view line) {
  static constexpr std::string_view kBlockKeywords[] = {
      "func", "endfunc", "if", "else", "endif", "while", "wend", "for", "next", "do", "until"};
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  size_t end = start;
  while (end < line.size() && IsWordChar(line[end])) ++end;
  const std::string_view word = line.substr(start, end - start);
  for (std::string_view keyword : kBlockKeywords) {
    if (word.size() != keyword.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < word.size(); ++i) {
      same = LowerAscii(word[i]) == keyword[i];
    }
    if (same) return true;
  }
  return false;
}

using Walk = StructureWalk;

void Add(Walk& w, StructureFault fault, int line, std::string word) {
  StructureProblem problem{fault, line, std::move(word), "", 0};
  if (!w.open.empty()) {
    problem.open = w.open.back().keyword;
    problem.openLine = w.open.back().line;
  }
  w.problems.push_back(std::move(problem));
}

// A closer that meets another block is reported once and taken as the end
// of that innermost block, so that one missing or extra line does not
// fault every line after it; but only EndFunc ends a function, and it ends
// whatever is still open in it.
void Close(Walk& w, int line, const char* opener, const char* closer) {
  if (!w.open.empty() && w.open.back().keyword == opener) {
    w.open.pop_back();
    return;
  }
  Add(w, StructureFault::kCloserMismatch, line, closer);
  const bool endsFunction = std::string_view(opener) == "func";
  if (endsFunction) {
    while (!w.open.empty() && w.open.back().keyword != "func") w.open.pop_back();
    if (!w.open.empty()) w.open.pop_back();
  } else if (!w.open.empty() && w.open.back().keyword != "func") {
    w.open.pop_back();
  }
}

void FuncLine(Walk& w, int line, const std::string& code) {
  if (!w.open.empty()) Add(w, StructureFault::kFuncInsideBlock, line, "Func");
  // A function starts at the top level, whatever was left open before it.
  w.open.clear();
  w.open.push_back({"func", line});
  size_t at = 4;
  while (at < code.size() && (code[at] == ' ' || code[at] == '\t')) ++at;
  size_t nameEnd = at;
  while (nameEnd < code.size() && IsWordChar(code[nameEnd])) ++nameEnd;
  w.defined.insert(LowerAscii(std::string_view(code).substr(at, nameEnd - at)));
}

void ElseLine(Walk& w, int line) {
  if (w.open.empty() || w.open.back().keyword != "if") {
    Add(w, StructureFault::kElseOutsideIf, line, "else");
  } else if (w.open.back().hasElse) {
    Add(w, StructureFault::kSecondElse, line, "else");
  } else {
    w.open.back().hasElse = true;
  }
}

// Calls: a name followed by "(" that is no variable ($name) and no keyword.
void CollectCalls(Walk& w, int line, const std::string& code) {
  for (size_t i = 0; i < code.size(); ++i) {
    if (!IsWordChar(code[i]) || (i > 0 && (IsWordChar(code[i - 1]) || code[i - 1] == '$' ||
                                           code[i - 1] == '@' || code[i - 1] == '.'))) {
      continue;
    }
    size_t nameEnd = i;
    while (nameEnd < code.size() && IsWordChar(code[nameEnd])) ++nameEnd;
    size_t after = nameEnd;
    while (after < code.size() && (code[after] == ' ' || code[after] == '\t')) ++after;
    std::string name = LowerAscii(std::string_view(code).substr(i, nameEnd - i));
    if (after < code.size() && code[after] == '(' &&
        !std::isdigit(static_cast<unsigned char>(name[0])) && !Keywords().count(name)) {
      w.called.emplace(name, line);
    }
    i = nameEnd - 1;
  }
}

void CodeLine(Walk& w, int line, const std::string& code) {
  const std::string word = FirstWord(code);
  if (word == "func") {
    FuncLine(w, line, code);
    return;
  }
  if (word == "endfunc") {
    Close(w, line, "func", "EndFunc");
  } else if (word == "if" && EndsWithWord(code, "then")) {
    w.open.push_back({"if", line});
  } else if (word == "else") {
    ElseLine(w, line);
  } else if (word == "endif") {
    Close(w, line, "if", "endif");
  } else if (word == "while" || word == "for" || word == "do") {
    w.open.push_back({word, line});
  } else if (word == "wend") {
    Close(w, line, "while", "wend");
  } else if (word == "next") {
    Close(w, line, "for", "next");
  } else if (word == "until") {
    Close(w, line, "do", "until");
  }
  if (w.options.knownFunctions) CollectCalls(w, line, code);
}

bool IsErrorLine(std::string_view line) {
  return line.find("*** FATAL ERROR") != std::string_view::npos ||
         line.find("*** INTERNAL ERROR") != std::string_view::npos;
}

void Finish(Walk& w, int lastLine) {
  for (const Walk::Open& block : w.open) {
    // A function that runs to the end of the script needs no EndFunc (a
    // function is always the outermost block).
    if (block.keyword == "func") continue;
    w.problems.push_back(
        {StructureFault::kNeverClosed, lastLine, block.keyword, block.keyword, block.line});
  }
  if (!w.options.knownFunctions) return;
  for (const auto& [name, line] : w.called) {
    if (!w.defined.count(name) && !w.options.knownFunctions->count(name)) {
      w.problems.push_back({StructureFault::kUndefinedCall, line, name, "", 0});
    }
  }
}

}  // namespace

std::vector<StructureProblem> CheckStructure(std::string_view script,
                                             const StructureCheckOptions& options) {
  Walk w;
  w.options = options;
  size_t pos = 0;
  while (pos < script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    CheckStructureLine(w, script.substr(pos, end - pos));
    pos = end + 1;
  }
  return FinishStructureCheck(w);
}

void CheckStructureLine(StructureWalk& w, std::string_view line) {
  const int number = ++w.number;
  if (number == w.options.epilogueLine && w.open.size() == 1 && w.open.back().keyword == "func") {
    // Nothing closes the last function of a script: the support functions
    // of the epilogue follow it directly.
    w.open.pop_back();
  }
  if (w.options.errorLines && IsErrorLine(line)) {
    w.problems.push_back({StructureFault::kErrorLine, number, CodeOf(line), "", 0});
  }
  // Only lines that begin with a block keyword matter to the blocks; the
  // others are looked at closely only when calls are checked too.
  if (!w.options.knownFunctions && !StartsWithBlockKeyword(line)) return;
  CodeOf(line, w.code);
  if (!w.code.empty()) CodeLine(w, number, w.code);
}

std::vector<StructureProblem> FinishStructureCheck(StructureWalk& w) {
  Finish(w, w.options.epilogueLine > 0 ? w.options.epilogueLine : w.number + 1);
  return std::move(w.problems);
}

std::string DescribeFault(const StructureProblem& p, int openLine) {
  const std::string at = " of line " + std::to_string(openLine);
  const std::string open = p.open == "func" ? "Func" : p.open;
  switch (p.fault) {
    case StructureFault::kCloserMismatch:
      return p.word + (p.open.empty() ? " without an open block" : " meets the " + open + at);
    case StructureFault::kNeverClosed:
      return open + at + " never closed";
    case StructureFault::kElseOutsideIf:
      return p.open.empty() ? "else outside any block" : "else inside the " + open + at;
    case StructureFault::kSecondElse:
      return "second else of the if" + at;
    case StructureFault::kFuncInsideBlock:
      return "Func inside the open " + open + at;
    case StructureFault::kErrorLine:
      return "error line: " + p.word;
    case StructureFault::kUndefinedCall:
      return "call of undefined function " + p.word;
  }
  return p.word;
}

std::string DescribeProblems(const std::vector<StructureProblem>& problems) {
  std::string text;
  for (const StructureProblem& problem : problems) {
    text += "line " + std::to_string(problem.line) + ": " +
            DescribeFault(problem, problem.openLine) + "\n";
  }
  return text;
}

bool IsMarkerLine(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == ';') return false;
  return IsErrorLine(line) || line.find("*   Warning") != std::string_view::npos;
}

}  // namespace yarshift
