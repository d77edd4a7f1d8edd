/*
 * Writes random scripts as text, line by line. GenerateScript draws one to three shapes and passes
 * them to GenerateShapes, where one Builder gathers the lines of all of them in three lists:
 * `main`, `tail` for handlers reached by jumps, and `subs`. The lists are joined in that order,
 * with a Quit or Return after `main` whenever one of the others has lines. The Builder's counters
 * run on from shape to shape, which keeps texts, labels and test keys distinct. All choices come
 * from the Random passed in, so adding or moving a draw changes the scripts that a seed gives.
 */
#include "flow/generator.h"

#include <string>

namespace yarshift::flow {
namespace {

// Indexed by the value of Shape, so the order must be that of the enum: kMenu is 4 and finds
// "menu".
constexpr const char* kShapeNames[] = {
    "straight",       "error_exits",   "retry_far",       "two_level_exit",     "menu",
    "multi_back",     "skip_continue", "sub_retry",       "shared_error_exit",  "quit_before_label",
    "guards_if_else", "jump_into_if",  "dead_after_jump", "unnamed_label_loop", "forward_jump",
    "arbitrary",      "irreducible",
};
// Catches a shape added without a name, but not two names in the wrong order.
static_assert(sizeof(kShapeNames) / sizeof(kShapeNames[0]) == static_cast<int>(Shape::kCount));

using Lines = std::vector<std::string>;

// One script being built: the main part, the code after its Quit (handlers
// reached by jumps) and the subroutines, each with names of its own.
class Builder {
 public:
  explicit Builder(Random& random) : random_(random) {}

  // Returns a statement with the next unused text ("Say, s1", then "Say, s2"). It enters the
  // script once the caller adds it to a list.
  std::string Say() { return "Say, s" + std::to_string(++texts_); }
  // Labels and subroutines draw from one counter, so a label L1 may be followed by Sub2, and no
  // number is used by both.
  std::string Label() { return "L" + std::to_string(++labels_); }
  std::string Sub() { return "Sub" + std::to_string(++labels_); }

  // A test of any kind with a key of its own, followed by `form`.
  std::string Test(const std::string& form) {
    // The number becomes part of the operand, which gives every test a key of its own. `form` was
    // built before this call, so tests inside a subroutine made for it have lower numbers.
    int tag = ++tags_;
    std::string t = std::to_string(tag);
    // The operands differ by test: file and process tests take one, comparisons two, window tests
    // two with the second left blank. That blank must stay, or the form word would be read as an
    // operand.
    switch (random_.Below(14)) {
      case 0:
        return "IfEq, t, " + t + ", " + form;
      case 1:
        return "IfNe, t, " + t + ", " + form;
      case 2:
        return "IfGt, t, " + t + ", " + form;
      case 3:
        return "IfGe, t, " + t + ", " + form;
      case 4:
        return "IfLt, t, " + t + ", " + form;
      case 5:
        return "IfLe, t, " + t + ", " + form;
      case 6:
        return "IfFile, f" + t + ", " + form;
      case 7:
        return "IfNoFile, f" + t + ", " + form;
      case 8:
        return "IfProcess, p" + t + ", " + form;
      case 9:
        return "IfNoProcess, p" + t + ", " + form;
      case 10:
        return "IfWindow, w" + t + ", , " + form;
      case 11:
        return "IfNoWindow, w" + t + ", , " + form;
      case 12:
        return "IfActive, w" + t + ", x, " + form;
      default:
        return "IfNotActive, w" + t + ", x, " + form;
    }
  }
  std::string Jump(const std::string& label) { return Test("Jump, " + label); }

  // A subroutine without jumps, called from the main part; it may return
  // early from inside a test.
  std::string PlainSub() {
    // The body is built apart and added to `subs` as a whole, while the caller puts the returned
    // name in a Call. It holds no call itself, so these subroutines add one level of call depth.
    std::string name = Sub();
    Lines body = {name + ":", Say()};
    if (random_.Percent(30)) Add(body, {Test("Return"), Say()});
    if (random_.Percent(40)) body.push_back(Test(Say()));
    body.push_back("Return");
    subs.insert(subs.end(), body.begin(), body.end());
    return name;
  }

  // Lines without jumps between the parts of the main part: texts, calls,
  // and tests whose nested statement is a text, a call or an end (a Return
  // there ends the script, as Quit does).
  void Filler(Lines& out, bool allowCalls = true) {
    // Adds zero, one or two lines. The exit codes used below, 10 and 11, are given by no shape, so
    // a Quit from here can be told from theirs in a trace.
    int count = static_cast<int>(random_.Below(3));
    for (int i = 0; i < count; ++i) {
      // Of the twelve values, 0 to 5 give a text, 6 and 7 a tested text, 8 a tested call, 9 a
      // plain call, 10 a tested Quit and 11 a tested Return. Without `allowCalls`, 8 and 9 become
      // texts.
      uint32_t what = random_.Below(12);
      if (what < 6)
        out.push_back(Say());
      else if (what < 8)
        out.push_back(Test(Say()));
      else if (what == 10)
        out.push_back(Test(random_.Percent(50) ? "Quit" : "Quit, " + std::to_string(10 + i)));
      else if (what == 11)
        out.push_back(Test("Return"));
      else if (allowCalls && what == 8)
        out.push_back(Test("Call, " + PlainSub()));
      else if (allowCalls)
        out.push_back("Call, " + PlainSub());
      else
        out.push_back(Say());
    }
  }

  // The braced list at each call is evaluated from left to right, so texts, tests and random draws
  // are numbered in the order in which the lines appear.
  static void Add(Lines& out, std::initializer_list<std::string> lines) {
    out.insert(out.end(), lines.begin(), lines.end());
  }

  Random& random_;
  Lines main, tail, subs;
  int texts_ = 0, labels_ = 0, tags_ = 0;
};

// Lets the shape functions below call Add without naming Builder.
void Add(Lines& out, std::initializer_list<std::string> lines) { Builder::Add(out, lines); }

void Straight(Builder& b) {
  int count = 2 + static_cast<int>(b.random_.Below(4));
  for (int i = 0; i < count; ++i) {
    switch (b.random_.Below(5)) {
      case 0:
        b.main.push_back(b.Say());
        break;
      case 1:
        b.main.push_back(b.Test(b.Say()));
        break;
      case 2:
        b.main.push_back(b.Test("Call, " + b.PlainSub()));
        break;
      case 3:
        b.main.push_back("Call, " + b.PlainSub());
        break;
      default:
        // The one statement here that shows the same text more than once, one to three times.
        b.main.push_back("Repeat, " + std::to_string(1 + b.random_.Below(3)) + ", " + b.Say());
    }
  }
}

// Two to four tests, each jumping to an exit of its own in `tail`. With `cleanup` the exits all go
// on to one common exit that ends with code 9; otherwise they quit with codes counted from 1, so
// three exits give 1, 2 and 3.
void ErrorExits(Builder& b) {
  int count = 2 + static_cast<int>(b.random_.Below(3));
  std::vector<std::string> exits;
  for (int i = 0; i < count; ++i) {
    exits.push_back(b.Label());
    Add(b.main, {b.Say(), b.Jump(exits.back())});
  }
  b.main.push_back(b.Say());
  bool cleanup = b.random_.Percent(50);
  std::string common = b.Label();
  for (int i = 0; i < count; ++i) {
    Add(b.tail, {exits[i] + ":", b.Say()});
    // Each exit must end in an unconditional Jump or Quit, or it would run on into the next one in
    // `tail`.
    b.tail.push_back(cleanup ? "Jump, " + common : "Quit, " + std::to_string(i + 1));
  }
  if (cleanup) Add(b.tail, {common + ":", b.Say(), "Quit, 9"});
}

// The test to `ok` leaves the loop downwards, the test to `head` retries. If neither holds, the
// script gives up: it quits with code 1, or jumps over the `ok` part to `done`.
void RetryFar(Builder& b) {
  std::string head = b.Label(), ok = b.Label(), done = b.Label();
  Add(b.main, {head + ":", b.Say(), b.Jump(ok), b.Say(), b.Jump(head), b.Say()});
  bool quits = b.random_.Percent(50);
  b.main.push_back(quits ? "Quit, 1" : "Jump, " + done);
  Add(b.main, {ok + ":", b.Say()});
  // `done` is written just when something jumps to it; both ways meet there.
  if (!quits) Add(b.main, {done + ":", b.Say()});
}

// The inner loop lies within the outer one, and the jump to `out` stands inside the inner, so it
// leaves both at once.
void TwoLevelExit(Builder& b) {
  std::string outer = b.Label(), inner = b.Label(), out = b.Label();
  Add(b.main, {outer + ":", b.Say(), inner + ":", b.Say(), b.Jump(out), b.Jump(inner), b.Say(),
               b.Jump(outer)});
  // This text is shown when the outer loop runs out but skipped by the jump to `out`, so the two
  // ways of leaving show different traces.
  if (b.random_.Percent(50)) b.main.push_back(b.Say());
  Add(b.main, {out + ":", b.Say()});
}

// The handlers lie in `tail` and jump back to `head`. Since the main part jumps back too when no
// test holds, `end` is reached through the `leave` handler alone.
void Menu(Builder& b) {
  std::string head = b.Label(), end = b.Label();
  int handlers = 2 + static_cast<int>(b.random_.Below(3));
  std::vector<std::string> names;
  Add(b.main, {head + ":", b.Say()});
  for (int i = 0; i < handlers; ++i) {
    names.push_back(b.Label());
    b.main.push_back(b.Jump(names.back()));
  }
  std::string leave = b.Label();
  Add(b.main, {b.Jump(leave), b.Say(), "Jump, " + head, end + ":", b.Say()});
  for (const std::string& name : names) {
    Add(b.tail, {name + ":", b.Say()});
    // Gives the handler a second way back, taken before its last text.
    if (b.random_.Percent(30)) Add(b.tail, {b.Jump(head), b.Say()});
    b.tail.push_back("Jump, " + head);
  }
  Add(b.tail, {leave + ":", b.Say(), "Jump, " + end});
}

// With the unconditional last jump, the loop can be left just by the jump to `out`; with the
// tested one it can also run down into `out`.
void MultiBack(Builder& b) {
  std::string head = b.Label(), out = b.Label();
  Add(b.main, {head + ":", b.Say(), b.Jump(head), b.Say(), b.Jump(out), b.Say()});
  if (b.random_.Percent(50))
    b.main.push_back("Jump, " + head);
  else
    Add(b.main, {b.Jump(head), b.Say()});
  Add(b.main, {out + ":", b.Say()});
}

void SkipContinue(Builder& b) {
  std::string head = b.Label(), out = b.Label();
  // The skip test is written out by hand because it must be a one-operand test, whereas Test picks
  // any kind. Taking its number from `tags_` still keeps its key distinct from all others.
  std::string tag = std::to_string(++b.tags_);
  Add(b.main, {head + ":", b.Say(), b.Jump(out), "IfNoFile, f" + tag + ", Jump, " + head, b.Say(),
               "Jump, " + head, out + ":", b.Say()});
}

// The subroutine's own name is the jump target, so a retry repeats the body within the same call
// instead of nesting another.
void SubRetry(Builder& b) {
  std::string sub = b.Sub();
  b.main.push_back("Call, " + sub);
  Add(b.subs, {sub + ":", b.Say(), b.Jump(sub), b.Say(), "Return"});
}

// Two or three subroutines jump to one `fail` label behind them. Each ends in Return, so `fail` is
// entered by jumps alone, and its Quit ends the script from inside a call.
void SharedErrorExit(Builder& b) {
  std::string fail = b.Label();
  int count = 2 + static_cast<int>(b.random_.Below(2));
  for (int i = 0; i < count; ++i) {
    std::string sub = b.Sub();
    b.main.push_back("Call, " + sub);
    Add(b.subs, {sub + ":", b.Say(), b.Jump(fail), b.Say(), "Return"});
  }
  Add(b.subs, {fail + ":", b.Say(), "Quit, 7"});
}

// The label after the test is what turns the rest of the main part into
// something else than straight code: a loop head or a label nothing names.
void QuitBeforeLabel(Builder& b) {
  std::string label = b.Label();
  Add(b.main,
      {b.Say(), b.Test(b.random_.Percent(50) ? "Quit" : "Quit, 4"), b.Say(), label + ":", b.Say()});
  // With this jump the label is the head of a loop; without it nothing names the label.
  if (b.random_.Percent(50)) Add(b.main, {b.Jump(label), b.Say()});
}

// The first two tests skip everything up to `guard`, the third chooses between the two branches
// that meet at `join`. The code at `join` runs on into `guard`, so the last text is shown on every
// path.
void GuardsIfElse(Builder& b) {
  std::string guard = b.Label(), other = b.Label(), join = b.Label();
  Add(b.main, {b.Jump(guard), b.Jump(guard), b.Jump(other), b.Say(), "Jump, " + join, other + ":",
               b.Say(), join + ":", b.Say(), guard + ":", b.Say()});
}

// The first test skips the lines up to `end`, and the last one jumps to `inside`, in the middle of
// those lines. That part can so be entered even when the first test skipped it, and repeated from
// there.
void JumpIntoIf(Builder& b) {
  std::string end = b.Label(), inside = b.Label();
  Add(b.main, {b.Jump(end), b.Say(), inside + ":", b.Say(), end + ":", b.Say(), b.Jump(inside)});
}

// The text between the jump to `join` and the label `other` is never reached. With the texts
// numbered from s1, a run shows s1 and s4, or s3 and s4, but not s2.
void DeadAfterJump(Builder& b) {
  std::string other = b.Label(), join = b.Label();
  Add(b.main, {b.Jump(other), b.Say(), "Jump, " + join, b.Say(), other + ":", b.Say(), join + ":",
               b.Say()});
}

// No jump names the second label, though it splits the loop body between its two texts.
void UnnamedLabelLoop(Builder& b) {
  std::string head = b.Label(), unnamed = b.Label();
  Add(b.main, {head + ":", b.Say(), unnamed + ":", b.Say(), b.Jump(head)});
  if (b.random_.Percent(50)) Add(b.main, {b.Say()});
}

// The text after the jump is skipped on every run: of s1, s2 and s3 a run shows s1 and s3.
void ForwardJump(Builder& b) {
  std::string target = b.Label();
  Add(b.main, {b.Say(), "Jump, " + target, b.Say(), target + ":", b.Say()});
}

// The loop runs from `first` to the last test, and the first test enters it at `second`. If that
// jump is taken and the loop then repeats once, the texts are s2, s1, s2.
void Irreducible(Builder& b) {
  std::string first = b.Label(), second = b.Label();
  Add(b.main, {b.Jump(second), first + ":", b.Say(), second + ":", b.Say(), b.Jump(first)});
}

// Nodes with a label each, a text or two and a random way out: on to the
// next node, a test jumping anywhere, a jump anywhere, or Quit.
void Arbitrary(Builder& b) {
  // Three to eight nodes. Their labels are all made before any node is written, so that a jump can
  // name a later node as well as an earlier one or its own.
  int count = 3 + static_cast<int>(b.random_.Below(6));
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(b.Label());
  std::string after = b.Label();
  for (int i = 0; i < count; ++i) {
    b.main.push_back(names[i] + ":");
    b.main.push_back(b.Say());
    // `after` is the way out of the graph, taken in 15% of the draws. Nothing makes sure that a
    // run gets there: nodes may jump in circles, and such a run ends at the bounds of Limits.
    std::string target = b.random_.Percent(15) ? after : names[b.random_.Below(count)];
    // Half of the nodes get a tested jump (0 to 4), a fifth a plain jump (5 and 6), a tenth a
    // tested Quit with the node's index as code (7). For 8 and 9 the node just runs on into the
    // next.
    uint32_t way = b.random_.Below(10);
    if (way < 5) {
      b.main.push_back(b.Jump(target));
      if (b.random_.Percent(40)) b.main.push_back(b.Jump(names[b.random_.Below(count)]));
    } else if (way < 7) {
      b.main.push_back("Jump, " + target);
    } else if (way == 7) {
      b.main.push_back(b.Test("Quit, " + std::to_string(i)));
    }
    // After a plain jump this text cannot be reached, as no label stands between the two.
    if (b.random_.Percent(30)) b.main.push_back(b.Say());
  }
  Add(b.main, {after + ":", b.Say()});
}

// A new shape needs a case here as well as its enumerator and its name in kShapeNames. Without the
// case its scripts would contain filler alone.
void Emit(Builder& b, Shape shape) {
  switch (shape) {
    case Shape::kStraight:
      Straight(b);
      break;
    case Shape::kErrorExits:
      ErrorExits(b);
      break;
    case Shape::kRetryFar:
      RetryFar(b);
      break;
    case Shape::kTwoLevelExit:
      TwoLevelExit(b);
      break;
    case Shape::kMenu:
      Menu(b);
      break;
    case Shape::kMultiBack:
      MultiBack(b);
      break;
    case Shape::kSkipContinue:
      SkipContinue(b);
      break;
    case Shape::kSubRetry:
      SubRetry(b);
      break;
    case Shape::kSharedErrorExit:
      SharedErrorExit(b);
      break;
    case Shape::kQuitBeforeLabel:
      QuitBeforeLabel(b);
      break;
    case Shape::kGuardsIfElse:
      GuardsIfElse(b);
      break;
    case Shape::kJumpIntoIf:
      JumpIntoIf(b);
      break;
    case Shape::kDeadAfterJump:
      DeadAfterJump(b);
      break;
    case Shape::kUnnamedLabelLoop:
      UnnamedLabelLoop(b);
      break;
    case Shape::kForwardJump:
      ForwardJump(b);
      break;
    case Shape::kArbitrary:
      Arbitrary(b);
      break;
    case Shape::kIrreducible:
      Irreducible(b);
      break;
    case Shape::kCount:
      break;
  }
}

}  // namespace

// `shape` must be a real shape: kCount would index past the end of the table.
const char* ShapeName(Shape shape) { return kShapeNames[static_cast<int>(shape)]; }

GeneratedScript GenerateShapes(Random& random, const std::vector<Shape>& shapes) {
  Builder b(random);
  GeneratedScript script;
  script.shapes = shapes;
  for (Shape shape : shapes) {
    // Filler adds no label to the main part, so a quit_before_label shape that comes first still
    // has its Quit before the first label.
    b.Filler(b.main);
    Emit(b, shape);
  }
  b.Filler(b.main);
  // The first line of the script is a comment that names its shapes in order, as in "; generated:
  // menu, sub_retry".
  std::string text = "; generated: ";
  for (size_t i = 0; i < shapes.size(); ++i)
    text += (i ? ", " : "") + std::string(ShapeName(shapes[i]));
  text += "\n";
  for (const std::string& line : b.main) text += line + "\n";
  // Without handlers or subroutines the main part may just run out, as many
  // real scripts do: code after a label then ends the script by itself.
  // A Return that the main part runs into ends the script too.
  if (!b.tail.empty() || !b.subs.empty() || random.Percent(50)) {
    // With handlers or subroutines this line is always written, or the main part would run on into
    // them. The 50% draw is made just when both lists are empty.
    text += random.Percent(25) ? "Return\n" : "Quit\n";
  }
  // Handlers come before the subroutines; each ends in a Jump or Quit, so the last cannot run on
  // into the first subroutine.
  for (const std::string& line : b.tail) text += line + "\n";
  for (const std::string& line : b.subs) text += line + "\n";
  script.text = text;
  return script;
}

GeneratedScript GenerateScript(Random& random) {
  std::vector<Shape> shapes;
  int count = 1 + static_cast<int>(random.Below(3));
  for (int i = 0; i < count; ++i) {
    Shape shape;
    // 10% of the picks are arbitrary graphs and 4% irreducible loops. The other 86% are spread
    // evenly over the values 1 (kErrorExits) to 14 (kForwardJump), about 6% each. This relies on
    // the order of Shape: a pattern placed after kForwardJump would not be drawn, and kStraight,
    // value 0, is left out.
    uint32_t pick = random.Below(100);
    if (pick < 10)
      shape = Shape::kArbitrary;
    else if (pick < 14)
      shape = Shape::kIrreducible;
    else
      shape = static_cast<Shape>(1 + random.Below(static_cast<uint32_t>(Shape::kForwardJump)));
    // Quit inside a test only means something before the first label.
    if (shape == Shape::kQuitBeforeLabel && i > 0) shape = Shape::kForwardJump;
    shapes.push_back(shape);
  }
  return GenerateShapes(random, shapes);
}

}  // namespace yarshift::flow
