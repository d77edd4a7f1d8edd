/*
 * Turns a script into a flat list of steps, one for each statement or label line, and runs it with
 * an index into that list as program counter. A command carried by a test or a Repeat goes into a
 * second list, `nested`, and its step refers to it by index. Reading also fills the label map that
 * jumps use and the table of test keys, which the version-3 run needs as well. While running, a
 * test is decided by its key and by how often that key was asked before.
 */
#include "flow/v2_flow.h"

#include <cctype>
#include <sstream>

namespace yarshift::flow {
namespace {

// The statement name and its arguments: the first separator may be a blank,
// a backslash keeps the next character in the argument.
std::vector<std::string> SplitStatement(const std::string& line) {
  std::vector<std::string> parts;
  std::string text = Trim(line);
  size_t nameEnd = text.find_first_of(", \t");
  parts.push_back(text.substr(0, nameEnd));
  if (nameEnd == std::string::npos) return parts;
  size_t at = nameEnd;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // One comma at most is skipped here: "Jump top" and "Jump, top" both give {"Jump", "top"}, while
  // a second comma starts an empty first argument.
  if (at < text.size() && text[at] == ',') ++at;
  std::string current;
  for (; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size()) {
      // The backslash stays in the text too, so "a\,b" is one argument that still reads "a\,b".
      current += text[at];
      current += text[++at];
    } else if (text[at] == ',') {
      parts.push_back(Trim(current));
      current.clear();
    } else {
      current += text[at];
    }
  }
  parts.push_back(Trim(current));
  return parts;
}

// A test and its negation share one key, since both ask the same question. The text has the form
// of the call in the version-3 output, "__cmp(a,b)" for operands a and b, and Interpreter::Oracle
// normalizes its call the same way; the two must stay in step.
std::string KeyOf(TestKind kind, const std::vector<std::string>& operands) {
  std::string call;
  switch (kind) {
    case TestKind::kFile:
    case TestKind::kNoFile:
      call = "FileFound(";
      break;
    case TestKind::kProcess:
    case TestKind::kNoProcess:
      call = "ProcFound(";
      break;
    case TestKind::kWindow:
    case TestKind::kNoWindow:
      call = "WinFound(";
      break;
    case TestKind::kActive:
    case TestKind::kNotActive:
      call = "WinIsActive(";
      break;
    default:
      call = "__cmp(";
      break;
  }
  for (size_t i = 0; i < operands.size(); ++i) call += (i ? "," : "") + operands[i];
  return NormalizeKey(call + ")");
}

class Reader {
 public:
  explicit Reader(V2Script& script) : script_(script) {}

  // The flow statement of `parts` (a statement name and its arguments).
  V2Step Statement(const std::vector<std::string>& parts, int line) {
    V2Step step;
    step.line = line;
    std::string name = Lower(parts[0]);
    auto arg = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    TestKind kind;
    // `kind` is used only when `operands` is not negative.
    int operands = TestOperands(name, &kind);
    if (name == "say") {
      step.op = V2Op::kSay;
      for (size_t i = 1; i < parts.size(); ++i) step.text += (i > 1 ? "," : "") + parts[i];
    } else if (name == "jump" || name == "call") {
      step.op = name == "jump" ? V2Op::kJump : V2Op::kCall;
      step.text = Lower(arg(1));
    } else if (name == "return") {
      step.op = V2Op::kReturn;
    } else if (name == "quit") {
      step.op = V2Op::kQuit;
      step.text = arg(1);
    } else if (name == "repeat" && parts.size() > 2) {
      step.op = V2Op::kRepeat;
      // atoi gives 0 for a count that is not a number, and the command then never runs.
      step.count = std::atoi(parts[1].c_str());
      step.command = Nested(std::vector<std::string>(parts.begin() + 2, parts.end()), line);
    } else if (operands >= 0 && static_cast<int>(parts.size()) > operands + 1) {
      Test(step, kind, parts, operands);
    }
    return step;
  }

 private:
  void Test(V2Step& step, TestKind kind, const std::vector<std::string>& parts, int operands) {
    step.op = V2Op::kTest;
    step.kind = kind;
    step.key =
        KeyOf(kind, std::vector<std::string>(parts.begin() + 1, parts.begin() + 1 + operands));
    std::vector<std::string> form(parts.begin() + 1 + operands, parts.end());
    std::string word = Lower(form[0]);
    if ((word == "jump" || word == "call") && form.size() > 1) {
      V2Step target;
      target.op = word == "jump" ? V2Op::kJump : V2Op::kCall;
      target.line = step.line;
      target.text = Lower(form[1]);
      step.command = static_cast<int>(script_.nested.size());
      script_.nested.push_back(target);
    } else {
      step.command = Nested(form, step.line);
    }
    // The nested command has been read by now, so a test inside it has already marked the line; a
    // key repeated within one line is therefore not a duplicate.
    if (script_.tests.count(step.key) && !seenAt_.count(step.line))
      script_.duplicateKeys.push_back(step.key);
    script_.tests[step.key] = kind;
    seenAt_[step.line] = true;
  }

  // Statement may add deeper commands first, so the index is taken after the push. "Repeat, 2,
  // Repeat, 3, Say, x" stores the Say at 0 and the inner Repeat at 1, and the outer step gets
  // command 1.
  int Nested(const std::vector<std::string>& parts, int line) {
    V2Step step = Statement(parts, line);
    script_.nested.push_back(step);
    return static_cast<int>(script_.nested.size()) - 1;
  }

  V2Script& script_;
  std::map<int, bool> seenAt_;
};

}  // namespace

V2Script ReadV2(const std::string& text) {
  V2Script script;
  Reader reader(script);
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  bool noticeArguments = false;
  while (std::getline(in, raw)) {
    ++line;
    std::string trimmed = Trim(raw);
    if (noticeArguments) {  // Notice takes its arguments from the next line
      noticeArguments = false;
      continue;
    }
    if (trimmed.empty() || trimmed[0] == ';') continue;
    size_t tokenEnd = trimmed.find_first_of(", \t");
    std::string token = trimmed.substr(0, tokenEnd);
    if (token.size() > 1 && token.back() == ':') {
      V2Step label;
      label.op = V2Op::kLabel;
      label.line = line;
      label.text = Lower(token.substr(0, token.size() - 1));
      // The index is the one the label step is about to take. emplace keeps the first of two
      // labels with the same name.
      script.labels.emplace(label.text, script.steps.size());
      script.steps.push_back(label);
      continue;
    }
    if (Lower(token) == "notice") noticeArguments = true;
    script.steps.push_back(reader.Statement(SplitStatement(trimmed), line));
  }
  return script;
}

namespace {

class Runner : RunRecord {
 public:
  Runner(const V2Script& script, const Answers& answers, const Limits& limits)
      : RunRecord(limits), script_(script), answers_(answers) {}

  Trace Run() {
    size_t pc = 0;
    while (!halted_) {
      if (pc >= script_.steps.size()) {
        End("");
        break;
      }
      // Counted before the step runs: with maxSteps 5 the sixth step ends the run as bounded.
      if (++trace_.steps > limits_.maxSteps) {
        Halt(RunEnd::kBounded, "");
        break;
      }
      pc = Execute(script_.steps[pc], pc);
    }
    return trace_;
  }

 private:
  // Runs one statement at `pc` and gives the next one.
  size_t Execute(const V2Step& step, size_t pc) {
    switch (step.op) {
      case V2Op::kSay:
        Event(step.text);
        return pc + 1;
      case V2Op::kJump:
        return Target(step);
      case V2Op::kCall:
        if (static_cast<int>(returns_.size()) >= limits_.maxDepth) {
          Halt(RunEnd::kBounded, "");
          return pc;
        }
        returns_.push_back(pc + 1);
        return Target(step);
      case V2Op::kReturn:
        if (returns_.empty()) {
          End("");
          return pc;
        }
        pc = returns_.back();
        returns_.pop_back();
        return pc;
      case V2Op::kQuit:
        End(step.text);
        return pc;
      case V2Op::kTest:
        // The answer is for the test as written, negated kinds included, so `kind` plays no part
        // here. The count rises at each asking, as in Interpreter::Oracle, so that the nth asking
        // of a key gets the same answer in both runs.
        if (!Holds(answers_, step.key, occurrences_[step.key]++)) return pc + 1;
        return Execute(script_.nested[step.command], pc);
      case V2Op::kRepeat:
        for (int i = 0; i < step.count && !halted_; ++i) {
          // The command runs with the pc of the Repeat line, so a plain Say comes back as pc + 1
          // and the rounds go on, while a jump elsewhere drops the remaining ones.
          size_t next = Execute(script_.nested[step.command], pc);
          if (next != pc + 1) return next;  // the command left the line
        }
        return pc + 1;
      default:
        return pc + 1;
    }
  }

  size_t Target(const V2Step& step) {
    auto label = script_.labels.find(step.text);
    if (label == script_.labels.end()) {
      Halt(RunEnd::kError, "line " + std::to_string(step.line) + ": no label " + step.text);
      return 0;
    }
    return label->second;
  }

  // Leaves only what both versions write alike: "Hi %name%" becomes "Hiname", as does "Hi " &
  // $name in Interpreter::Event. A change to one filter needs the matching change in the other.
  void Event(const std::string& text) {
    std::string shown;
    for (char c : text)
      if (c != '%' && c != ' ' && c != '\\') shown += c;
    Show(shown);
  }

  const V2Script& script_;
  const Answers& answers_;
  std::vector<size_t> returns_;
  std::map<std::string, int> occurrences_;
};

}  // namespace

Trace RunV2(const V2Script& script, const Answers& answers, const Limits& limits) {
  return Runner(script, answers, limits).Run();
}

}  // namespace yarshift::flow
