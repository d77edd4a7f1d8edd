// Running a version-3 program read by ReadV3: statements and expressions are
// interpreted from their text as they are reached.
#include <cctype>
#include <cstdlib>

#include "flow/v3_flow.h"

namespace yarshift::flow {
namespace {

// A whole number, a text or unknown. Unknown is the default and stands for what the harness does
// not model, such as macros and array elements; operators pass it on, and it becomes an error only
// where a condition or a loop bound needs it.
struct Value {
  enum class Type { kUnknown, kNumber, kText } type = Type::kUnknown;
  long long number = 0;
  std::string text;

  static Value Number(long long n) { return {Type::kNumber, n, {}}; }
  static Value Text(std::string t) { return {Type::kText, 0, std::move(t)}; }
  bool Known() const { return type != Type::kUnknown; }
};

// What a block tells the block around it.
enum class Flow { kNormal, kExitLoop, kContinueLoop, kReturn, kHalt };

// Calls answered from the given answers instead of being run. They are in lower case because Name
// gives lower case, and they must cover the calls that KeyOf writes.
const char* const kOracles[] = {"__cmp", "filefound", "procfound", "winfound", "winisactive"};

// Needed early because the two classes use each other: the interpreter evaluates through
// Expression, which calls back for variables, tests and functions.
class Interpreter;

// One expression, read and evaluated in one pass; `skip` reads without
// effects (the right side of a decided `and` or `or`).
class Expression {
 public:
  Expression(Interpreter& run, const std::string& text) : run_(run), text_(text) {}
  Value Evaluate(bool* complete);

 private:
  // One method for each level of precedence, loosest first, each reading its operands with the
  // next. In "1 + 2 * 3 = 7" Sum gets 1 and then 6 from Product, and Compare sees 7 on both sides.
  Value Or(bool skip);
  Value And(bool skip);
  Value Compare(bool skip);
  Value Concat(bool skip);
  Value Sum(bool skip);
  Value Product(bool skip);
  Value Unary(bool skip);
  Value Primary(bool skip);
  Value Call(const std::string& name, size_t start, bool skip);
  bool Word(const char* word);
  bool Take(const char* symbol);
  void Blanks();
  std::string Name();

  Interpreter& run_;
  // Held by reference, so the string must outlive the evaluation.
  const std::string& text_;
  size_t at_ = 0;
  // Never reset: one unreadable part makes the whole expression incomplete.
  bool failed_ = false;
};

// Walks the tree of ReadV3. Statements report through Flow how they ended: loops absorb exitloop
// and continueloop, CallFunction absorbs return, and kHalt goes up to Run. Variables live in
// frames_, and results gather in the trace that RunRecord keeps.
class Interpreter : RunRecord {
 public:
  Interpreter(const V3Program& program, const TestTable& tests, const Answers& answers,
              const Limits& limits)
      : RunRecord(limits), program_(program), tests_(tests), answers_(answers) {}

  Trace Run() {
    // The frame of the globals; Variable and Assign take the front frame for granted.
    frames_.push_back({});
    Flow flow = Block(program_.main);
    if (!halted_ && flow != Flow::kHalt) End("");
    return trace_;
  }

  // Services of expressions.
  Value Variable(const std::string& name) {
    // Only the current function's frame and the globals are searched, not the callers' frames. A
    // name never assigned reads as unknown.
    if (frames_.size() > 1) {
      auto local = frames_.back().find(name);
      if (local != frames_.back().end()) return local->second;
    }
    auto global = frames_.front().find(name);
    return global == frames_.front().end() ? Value() : global->second;
  }
  Value Oracle(const std::string& call) {
    // Normalized as in KeyOf, so that the call meets the key made from the script's test.
    std::string key = NormalizeKey(call);
    auto test = tests_.find(key);
    if (test == tests_.end()) {
      Fail("a test the script does not have: " + call);
      return {};
    }
    // The answer says whether the script's test holds; AtomValue uses its kind to turn that into
    // the number the call gives. The count rises as in the version-2 run.
    return Value::Number(AtomValue(test->second, Holds(answers_, key, occurrences_[key]++)));
  }
  // Works on the source text of the argument, not its value, so a variable shows up by name, as it
  // does in Runner::Event.
  void Event(const std::string& raw) {
    std::string shown;
    for (char c : raw)
      if (c != '\'' && c != '"' && c != '&' && c != '$' && c != ' ' && c != '\\') shown += c;
    Show(shown);
  }
  bool HasFunction(const std::string& name) const { return program_.functions.count(name) > 0; }
  Value CallFunction(const std::string& name, const std::vector<Value>& arguments);
  void Fail(const std::string& why) {
    // Only the first cause is reported; later failures on the way out change nothing.
    if (!halted_) Halt(RunEnd::kError, "line " + std::to_string(line_) + ": " + why);
  }
  bool Halted() const { return halted_; }

 private:
  Flow Block(const std::vector<V3Node>& nodes) {
    for (const V3Node& node : nodes) {
      Flow flow = Node(node);
      if (flow != Flow::kNormal) return flow;
    }
    return Flow::kNormal;
  }

  // Called for every node and again after every loop round, so a loop with an empty body also
  // reaches maxSteps.
  bool Step(int line) {
    line_ = line;
    if (++trace_.steps > limits_.maxSteps) Halt(RunEnd::kBounded, "");
    return !halted_;
  }

  Flow Node(const V3Node& node) {
    if (!Step(node.line)) return Flow::kHalt;
    switch (node.kind) {
      case V3Kind::kSimple:
        return Simple(node.text);
      case V3Kind::kIf: {
        // A condition has three results; -1 must be caught before the choice of branch, where it
        // would count as true.
        int holds = Condition(node.text);
        if (holds < 0) return Flow::kHalt;
        return Block(holds ? node.body : node.orElse);
      }
      case V3Kind::kWhile:
        return While(node);
      case V3Kind::kDo:
        return Do(node);
      case V3Kind::kFor:
        return For(node);
    }
    return Flow::kNormal;
  }

  // 1 or 0, or -1 when the run halted.
  int Condition(const std::string& text) {
    Value value = Evaluate(text);
    if (halted_) return -1;
    if (!value.Known()) {
      Fail("a condition the harness cannot evaluate: " + text);
      return -1;
    }
    // Text is true when it is not empty, so the text "0" holds while the number 0 does not.
    // TruthOf follows the same rule.
    return value.type == Value::Type::kText ? !value.text.empty() : value.number != 0;
  }

  Flow While(const V3Node& node) {
    while (true) {
      int holds = Condition(node.text);
      if (holds <= 0) return holds < 0 ? Flow::kHalt : Flow::kNormal;
      Flow flow = Block(node.body);
      if (flow == Flow::kExitLoop) return Flow::kNormal;
      if (flow != Flow::kNormal && flow != Flow::kContinueLoop) return flow;
      // Besides counting the round, this sets line_ back to the loop's line, so that a failing
      // condition is reported there and not at the last line of the body.
      if (!Step(node.line)) return Flow::kHalt;
    }
  }

  Flow Do(const V3Node& node) {
    while (true) {
      Flow flow = Block(node.body);
      if (flow == Flow::kExitLoop) return Flow::kNormal;
      if (flow != Flow::kNormal && flow != Flow::kContinueLoop) return flow;
      // Reached after continueloop too. The loop goes on while the condition is 0: until ends it
      // when it holds.
      int holds = Condition(node.text);
      if (holds != 0) return holds < 0 ? Flow::kHalt : Flow::kNormal;
      if (!Step(node.line)) return Flow::kHalt;
    }
  }

  Flow For(const V3Node& node) {
    // Both bounds are evaluated once, before the first round, so tests in them are asked once.
    Value from = Evaluate(node.forFrom), to = Evaluate(node.forTo);
    if (halted_) return Flow::kHalt;
    if (from.type != Value::Type::kNumber || to.type != Value::Type::kNumber) {
      Fail("a for loop the harness cannot count");
      return Flow::kHalt;
    }
    // The count is kept apart from the script's variable, so an assignment in the body does not
    // change the number of rounds. "1 to 3" leaves 3 in the variable; "3 to 1" runs no round and
    // assigns nothing.
    for (long long i = from.number; i <= to.number; ++i) {
      Assign(node.forVariable, Value::Number(i), false);
      Flow flow = Block(node.body);
      if (flow == Flow::kExitLoop) return Flow::kNormal;
      if (flow != Flow::kNormal && flow != Flow::kContinueLoop) return flow;
      if (!Step(node.line)) return Flow::kHalt;
    }
    return Flow::kNormal;
  }

  Flow Simple(const std::string& text);
  Flow Declare(const std::string& list, bool local);
  Flow Assignment(const std::string& text);

  Value Evaluate(const std::string& text) {
    bool complete = false;
    Value value = Expression(*this, text).Evaluate(&complete);
    // Text left over after a readable start counts as unreadable too. A halt during the evaluation
    // keeps its own message.
    if (!complete && !halted_) Fail("an expression the harness cannot read: " + text);
    return value;
  }

  void Assign(const std::string& name, const Value& value, bool declareLocal) {
    // Inside a function a name goes to the globals only when it exists there and not in the
    // function's frame; a new name becomes local and vanishes with the frame.
    if (frames_.size() > 1 &&
        (declareLocal || frames_.back().count(name) || !frames_.front().count(name))) {
      frames_.back()[name] = value;
      return;
    }
    frames_.front()[name] = value;
  }

  friend class Expression;
  const V3Program& program_;
  const TestTable& tests_;
  const Answers& answers_;
  int line_ = 0;
  // Carries the value from a return statement to CallFunction, since Flow has no room for it.
  Value returned_;
  std::vector<std::map<std::string, Value>> frames_;  // globals first
  std::map<std::string, int> occurrences_;
};

Flow Interpreter::Simple(const std::string& text) {
  std::string first = Lower(text.substr(0, text.find_first_of(" \t(")));
  std::string rest = Trim(text.substr(first.size()));
  if (first == "exitloop" || first == "continueloop") {
    // "exitloop 1" means the same as a plain one; larger counts are refused because Flow can leave
    // only one loop.
    if (!rest.empty() && rest != "1") {
      Fail("a jump out of several loops: " + text);
      return Flow::kHalt;
    }
    return first == "exitloop" ? Flow::kExitLoop : Flow::kContinueLoop;
  }
  if (first == "return") {
    // A bare return gives 0, the same as a function that runs to its end.
    returned_ = rest.empty() ? Value::Number(0) : Evaluate(rest);
    if (halted_) return Flow::kHalt;
    if (frames_.size() == 1) End("");  // a return in the main part ends the script
    return halted_ ? Flow::kHalt : Flow::kReturn;
  }
  if (first == "exit") {
    // Evaluated only for its effects, such as the tests it asks; End gets the text of the code, as
    // for Quit in the version-2 run.
    if (!rest.empty()) Evaluate(rest);
    if (!halted_) End(rest);
    return Flow::kHalt;
  }
  if (first == "global" || first == "local" || first == "dim")
    return Declare(rest, first == "local");
  if (first == "#include") return Flow::kNormal;
  if (!text.empty() && text[0] == '$') return Assignment(text);
  // A bare call: its value is dropped, so an unknown result does no harm here.
  Evaluate(text);
  return halted_ ? Flow::kHalt : Flow::kNormal;
}

Flow Interpreter::Declare(const std::string& list, bool local) {
  size_t at = 0;
  while (at < list.size() && !halted_) {
    // Looking for the "$" passes over any word before the name. In "$a = 1, $b" the first name
    // gets 1 and the second, without a value, 0.
    size_t dollar = list.find('$', at);
    if (dollar == std::string::npos) break;
    size_t end = dollar + 1;
    while (end < list.size() && IsWordChar(list[end])) ++end;
    std::string name = Lower(list.substr(dollar, end - dollar));
    size_t next = list.find(',', end);
    std::string rest =
        Trim(list.substr(end, next == std::string::npos ? std::string::npos : next - end));
    Value value = Value::Number(0);
    if (!rest.empty() && rest[0] == '=') value = Evaluate(rest.substr(1));
    // In a function only `local` declares in its own frame; `global` and `dim` write to the
    // globals.
    if (local || frames_.size() == 1)
      frames_.back()[name] = value;
    else
      frames_.front()[name] = value;
    at = next == std::string::npos ? list.size() : next + 1;
  }
  return halted_ ? Flow::kHalt : Flow::kNormal;
}

Flow Interpreter::Assignment(const std::string& text) {
  size_t end = 1;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  std::string name = Lower(text.substr(0, end));
  std::string rest = Trim(text.substr(end));
  bool element = !rest.empty() && rest[0] == '[';
  // The index is cut off unevaluated. The right side is still evaluated for its effects, but
  // nothing is stored, which fits Primary, where an element reads as unknown.
  if (element)
    rest =
        Trim(rest.substr(rest.find(']') == std::string::npos ? rest.size() : rest.find(']') + 1));
  std::string op;
  for (const char* candidate : {"+=", "-=", "&=", "="})
    if (rest.rfind(candidate, 0) == 0) {
      op = candidate;
      break;
    }
  if (op.empty()) {
    Fail("a statement the harness does not know: " + text);
    return Flow::kHalt;
  }
  Value value = Evaluate(rest.substr(op.size()));
  if (halted_) return Flow::kHalt;
  if (element) return Flow::kNormal;
  if (op != "=") {
    // Read after the right side has been evaluated, so a function called there may already have
    // changed the variable.
    Value old = Variable(name);
    // Joins as text even for two numbers: 1 &= 2 gives "12". For += and -= both sides must be
    // numbers, else the variable becomes unknown.
    if (op == "&=" && old.Known() && value.Known())
      value = Value::Text(
          (old.type == Value::Type::kText ? old.text : std::to_string(old.number)) +
          (value.type == Value::Type::kText ? value.text : std::to_string(value.number)));
    else if (old.type == Value::Type::kNumber && value.type == Value::Type::kNumber)
      value = Value::Number(op == "+=" ? old.number + value.number : old.number - value.number);
    else
      value = {};
  }
  Assign(name, value, false);
  return Flow::kNormal;
}

Value Interpreter::CallFunction(const std::string& name, const std::vector<Value>& arguments) {
  // frames_ also holds the globals, hence > where the version-2 run uses >= on its return stack.
  // With maxDepth 2 both allow two calls inside each other and stop at the third.
  if (static_cast<int>(frames_.size()) > limits_.maxDepth) {
    Halt(RunEnd::kBounded, "");
    return {};
  }
  // at() throws for a missing name, so HasFunction must be asked first, as Call does.
  const V3Function& function = program_.functions.at(name);
  std::map<std::string, Value> frame;
  // Parameters without an argument start unknown, and surplus arguments are ignored.
  for (size_t i = 0; i < function.parameters.size(); ++i)
    frame[function.parameters[i]] = i < arguments.size() ? arguments[i] : Value();
  frames_.push_back(std::move(frame));
  // Put back after the call, so that a later failure in the calling statement names its own line.
  int line = line_;
  // Without this a function that ends without return would give the value of an earlier call.
  returned_ = Value::Number(0);
  Flow flow = Block(function.body);
  frames_.pop_back();
  line_ = line;
  if (flow == Flow::kExitLoop || flow == Flow::kContinueLoop) Fail("a loop jump outside any loop");
  return returned_;
}

// Expressions.

void Expression::Blanks() {
  while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
}

bool Expression::Take(const char* symbol) {
  Blanks();
  std::string s(symbol);
  // A plain prefix test with no look at what follows: "<" also matches the start of "<=", so
  // callers must try longer symbols first.
  if (text_.compare(at_, s.size(), s) != 0) return false;
  at_ += s.size();
  return true;
}

bool Expression::Word(const char* word) {
  Blanks();
  std::string w(word);
  if (Lower(text_.substr(at_, w.size())) != w) return false;
  // Keeps `or` from matching the start of a longer word such as "order".
  if (at_ + w.size() < text_.size() && IsWordChar(text_[at_ + w.size()])) return false;
  at_ += w.size();
  return true;
}

std::string Expression::Name() {
  size_t start = at_;
  while (at_ < text_.size() && IsWordChar(text_[at_])) ++at_;
  return Lower(text_.substr(start, at_ - start));
}

Value Expression::Evaluate(bool* complete) {
  Value value = Or(false);
  Blanks();
  *complete = !failed_ && at_ == text_.size();
  return value;
}

Value Truth(bool holds) { return Value::Number(holds ? 1 : 0); }

// 1 or 0, or -1 for unknown, which the callers must treat apart from false.
int TruthOf(const Value& value) {
  if (!value.Known()) return -1;
  return value.type == Value::Type::kText ? !value.text.empty() : value.number != 0;
}

Value Expression::Or(bool skip) {
  Value left = And(skip);
  while (Word("or")) {
    int holds = TruthOf(left);
    // The right side is always read, to move at_ past it, but with skip once the left is true, so
    // no test in it is asked and its count stays put. An unknown left side does not skip, and the
    // result is then unknown even if the right side holds.
    Value right = And(skip || holds == 1);
    if (holds == 1)
      left = Truth(true);
    else if (holds < 0 || TruthOf(right) < 0)
      left = {};
    else
      left = Truth(TruthOf(right) == 1);
  }
  return left;
}

Value Expression::And(bool skip) {
  Value left = Compare(skip);
  while (Word("and")) {
    int holds = TruthOf(left);
    // The mirror of Or: a false left side decides the result and the right side is only read.
    Value right = Compare(skip || holds == 0);
    if (holds == 0)
      left = Truth(false);
    else if (holds < 0 || TruthOf(right) < 0)
      left = {};
    else
      left = Truth(TruthOf(right) == 1);
  }
  return left;
}

Value Expression::Compare(bool skip) {
  Value left = Concat(skip);
  while (true) {
    std::string op;
    // Two-character operators come first; otherwise "<>" would be taken as "<" and the ">" left
    // for an operand.
    for (const char* candidate : {"<>", "<=", ">=", "==", "=", "<", ">"})
      if (Take(candidate)) {
        op = candidate;
        break;
      }
    if (op.empty()) return left;
    Value right = Concat(skip);
    if (!left.Known() || !right.Known()) {
      left = {};
      continue;
    }
    int order;
    // Two numbers compare by value, any other pair as lower-case text: 9 < 10 holds, but "9" < 10
    // does not, because "9" sorts after "1".
    if (left.type == Value::Type::kNumber && right.type == Value::Type::kNumber)
      order = left.number < right.number ? -1 : left.number > right.number;
    else {
      std::string a =
          Lower(left.type == Value::Type::kText ? left.text : std::to_string(left.number));
      std::string b =
          Lower(right.type == Value::Type::kText ? right.text : std::to_string(right.number));
      order = a < b ? -1 : a > b;
    }
    bool holds = op == "<>"   ? order != 0
                 : op == "<=" ? order <= 0
                 : op == ">=" ? order >= 0
                 : op == "<"  ? order < 0
                 : op == ">"  ? order > 0
                              : order == 0;
    // The result becomes the next left side: 3 > 2 > 1 is 1 > 1, which is false.
    left = Truth(holds);
  }
}

Value Expression::Concat(bool skip) {
  Value left = Sum(skip);
  // The result is text even for two numbers: 1 & 2 gives "12", which later compares as text.
  while (Take("&")) {
    Value right = Sum(skip);
    if (!left.Known() || !right.Known())
      left = {};
    else
      left = Value::Text(
          (left.type == Value::Type::kText ? left.text : std::to_string(left.number)) +
          (right.type == Value::Type::kText ? right.text : std::to_string(right.number)));
  }
  return left;
}

Value Expression::Sum(bool skip) {
  Value left = Product(skip);
  while (true) {
    bool plus = Take("+");
    if (!plus && !Take("-")) return left;
    Value right = Product(skip);
    // Text is not converted: with a text operand the result is unknown.
    if (left.type == Value::Type::kNumber && right.type == Value::Type::kNumber)
      left = Value::Number(plus ? left.number + right.number : left.number - right.number);
    else
      left = {};
  }
}

Value Expression::Product(bool skip) {
  Value left = Unary(skip);
  while (true) {
    bool times = Take("*");
    if (!times && !Take("/")) return left;
    Value right = Unary(skip);
    // Whole-number division drops the fraction, so 7 / 2 is 3; division by zero gives unknown
    // instead of stopping the harness.
    if (left.type == Value::Type::kNumber && right.type == Value::Type::kNumber &&
        (times || right.number != 0))
      left = Value::Number(times ? left.number * right.number : left.number / right.number);
    else
      left = {};
  }
}

// `not` applies to the operand that follows it, as a minus sign does.
Value Expression::Unary(bool skip) {
  if (Word("not")) {
    // Binds tighter than a comparison: "not $a = 1" compares the negated $a with 1. The negation
    // of unknown stays unknown.
    int holds = TruthOf(Unary(skip));
    return holds < 0 ? Value() : Truth(holds == 0);
  }
  if (Take("-")) {
    Value value = Unary(skip);
    return value.type == Value::Type::kNumber ? Value::Number(-value.number) : Value();
  }
  return Primary(skip);
}

Value Expression::Primary(bool skip) {
  Blanks();
  if (at_ >= text_.size()) {
    failed_ = true;
    return {};
  }
  char c = text_[at_];
  if (Take("(")) {
    // Starts again at the loosest level, so the brackets may hold a whole condition.
    Value value = Or(skip);
    if (!Take(")")) failed_ = true;
    return value;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    // Only digits are read: for "1.5" the ".5" is left over and Evaluate reports the expression as
    // incomplete.
    size_t start = at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    return Value::Number(std::atoll(text_.substr(start, at_ - start).c_str()));
  }
  if (c == '\'' || c == '"') {
    std::string text;
    for (++at_; at_ < text_.size() && text_[at_] != c; ++at_) {
      // The character after a backslash is taken as it stands, so an escaped quote does not end
      // the text.
      if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
      text += text_[at_];
    }
    if (at_ >= text_.size()) failed_ = true;
    ++at_;
    return Value::Text(text);
  }
  if (c == '$' || c == '@') {
    ++at_;
    // The "$" or "@" stays part of the name, as in the keys of the frames.
    std::string name = std::string(1, c) + Name();
    if (Take("[")) {
      // The index is evaluated for the tests and calls in it; its value is not used.
      Or(skip);
      if (!Take("]")) failed_ = true;
      return {};
    }
    if (c == '@') return {};
    return skip ? Value() : run_.Variable(name);
  }
  if (IsWordChar(c)) {
    size_t start = at_;
    std::string name = Name();
    if (name == "true" || name == "false") return Truth(name == "true");
    if (Take("(")) return Call(name, start, skip);
    // A bare word that is neither true, false nor a call cannot be read.
    failed_ = true;
    return {};
  }
  failed_ = true;
  return {};
}

// A call whose "(" is read; `start` is where its name began.
Value Expression::Call(const std::string& name, size_t start, bool skip) {
  std::vector<Value> arguments;
  std::vector<std::string> raw;
  Blanks();
  if (!Take(")")) {
    do {
      Blanks();
      // The source text of each argument is kept beside its value, because Event needs the text.
      size_t from = at_;
      arguments.push_back(Or(skip));
      raw.push_back(Trim(text_.substr(from, at_ - from)));
    } while (Take(","));
    if (!Take(")")) {
      failed_ = true;
      return {};
    }
  }
  // Comes after the arguments are read, so at_ is past the call even when it is skipped.
  if (skip || failed_ || run_.Halted()) return {};
  // Checked before the program's own functions, so an output that defines __cmp itself is still
  // answered from the answers. The text handed over runs from the name to the closing bracket.
  for (const char* oracle : kOracles)
    if (name == oracle) return run_.Oracle(text_.substr(start, at_ - start));
  // The form that counts as a Say: the third argument is the text shown. Other uses of showmessage
  // leave no event here.
  if (name == "showmessage" && raw.size() == 3 && Lower(raw[1]) == "@scriptname") {
    run_.Event(raw[2]);
    return Value::Number(1);
  }
  if (run_.HasFunction(name)) return run_.CallFunction(name, arguments);
  // Any other function has no effect and gives unknown, which matters only if a condition or a
  // loop bound depends on it.
  return {};
}

}  // namespace

Trace RunV3(const V3Program& program, const TestTable& tests, const Answers& answers,
            const Limits& limits) {
  // Unbalanced blocks are not run at all: the trace holds the reader's error and no events from
  // the program.
  if (!program.error.empty()) {
    Trace trace;
    trace.end = RunEnd::kError;
    trace.error = "line " + std::to_string(program.errorLine) + ": " + program.error;
    return trace;
  }
  return Interpreter(program, tests, answers, limits).Run();
}

}  // namespace yarshift::flow
