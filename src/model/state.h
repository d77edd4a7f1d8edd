// Per-process conversion state and the append-only argument chain.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "model/chunked_vector.h"

namespace yarshift {

struct StatementDef;
struct TemplateLine;
struct LabelEntry;
struct VariableEntry;
struct TextEntry;

// The kind of a link: a statement head, a label head, a slot or terminator,
// or an argument, which carries its parameter's type index. Heads and ends
// share one number space with the type indexes (a statement head is 6, the
// index of Command; an end is 0, that of Alphanum), and the walks over a
// statement's arguments read them as those numbers: an argument of type
// Alphanum ends the walk as an end does.
struct LinkKind {
  uint32_t value = 0;

  // The link of an argument bound for a parameter of type index `typeIndex`.
  static constexpr LinkKind Argument(uint32_t typeIndex) { return LinkKind{typeIndex}; }

  constexpr bool IsEnd() const { return value == 0; }
  constexpr bool IsStatement() const { return value == 6; }
  constexpr bool IsLabel() const { return value == 1; }
  // An argument of type index `typeIndex` (by its number, as the walks read it).
  constexpr bool IsArgumentOf(uint32_t typeIndex) const { return value == typeIndex; }
  // Where the walk over one statement's arguments stops: an end or the head
  // of a nested statement.
  constexpr bool EndsArguments() const { return IsEnd() || IsStatement(); }

  friend constexpr bool operator==(LinkKind a, LinkKind b) { return a.value == b.value; }
  friend constexpr bool operator!=(LinkKind a, LinkKind b) { return a.value != b.value; }
};

inline constexpr LinkKind kLinkStatement{6};
inline constexpr LinkKind kLinkLabel{1};
inline constexpr LinkKind kLinkEnd{0};

// Capacity of the block-if stack.
inline constexpr int32_t kIfStackLimit = 99;

struct ArgumentLink {
  using Target = std::variant<std::monostate, const StatementDef*, LabelEntry*, VariableEntry*,
                              TextEntry*, const TemplateLine*>;
  Target target;
  ArgumentLink* next = nullptr;
  LinkKind kind = kLinkEnd;
};

// The text a template writes for the link: the statement name, label name,
// variable replacement text, text, or template text; empty for no target.
std::string_view TargetText(const ArgumentLink& link);
std::string_view TargetText(const ArgumentLink::Target& target);

// The argument number of a digit directive; 0 for "0" and for any character
// that is no digit, which names no argument.
int ArgumentNumber(char digit);

// The n-th link after the resume slot, or nullptr when the walk meets the
// end of the chain or a link that ends the arguments (kind 0, and a
// statement head as well when `headEnds`).
const ArgumentLink* NthArgument(const ArgumentLink* slot, int n, bool headEnds);

// The text of argument `digit` counted from the resume slot; empty when a
// link of kind 0 comes first.
std::string_view ArgumentText(const ArgumentLink* slot, char digit);

struct ArgumentChain {
  // Links keep their addresses. The first `used` are the chain; the rest
  // are kept from earlier lines, to be used again.
  ChunkedVector<ArgumentLink> links;
  size_t used = 0;
  ArgumentLink* last = nullptr;  // the link appended last, nullptr when empty
};

// Appends a link with `target` and `kind` behind the last one and returns it.
// Inline: the caller's target is then stored into the link directly, not
// built on the stack and read back whole.
inline ArgumentLink* AppendLink(ArgumentChain& chain, ArgumentLink::Target target, LinkKind kind) {
  if (chain.used == chain.links.size()) chain.links.emplace_back();
  ArgumentLink& link = chain.links[chain.used++];
  link.target = target;
  link.kind = kind;
  link.next = nullptr;
  if (chain.last) chain.last->next = &link;
  chain.last = &link;
  return &link;
}

// Empties the chain, keeping its storage for the links to come. Every link
// handed out before is then free to be handed out again.
void ResetChain(ArgumentChain& chain);

// A conditional jump to a label not yet defined, made inside a loop.
struct LoopJump {
  int32_t line;  // source line of the jump
  LabelEntry* target;
};

// A loop open in the output, with the conditional forward jumps made while
// it was the innermost loop.
struct OpenLoop {
  LabelEntry* head;
  std::vector<LoopJump> jumps;
};

// How the "then" part of a conditional jump's line reads: whether the
// block or action after it runs when the jump is taken. The check of the
// written script's control flow reads the tests by these.
struct ConditionNote {
  int32_t scriptLine = 0;  // from 1
  bool taken = false;
};

// Where the ERRORLEVEL a test reads can come from, while the list of tested
// lines is being built: the last statement that set it (and the ones before
// it, as long as the later ones ran only under a condition), the
// subroutines called since, the labels passed since (whatever a jump or a
// call to one of them brings) and the start of the script.
struct ErrorLevelSources {
  std::vector<int32_t> lines;
  std::vector<const LabelEntry*> callees;
  std::vector<const LabelEntry*> labels;
  // Held-back lines this run wrote because the next statement tested them:
  // a test in the same function reads them as written, a caller reads them
  // through the subroutine's return and needs them on the list.
  std::vector<int32_t> replayed;
  bool start = false;
};

// The ERRORLEVEL sources filed for some of the labels, found by the label
// entry's number: the entry is at hand wherever its sources are wanted,
// and its number reaches them without hashing a pointer into a table as
// large as the script's labels.
struct LabelSources {
  struct Filed {
    const LabelEntry* label;
    ErrorLevelSources sources;
  };
  // The label's sources, filed empty when it had none.
  ErrorLevelSources& operator[](const LabelEntry* label);
  // The label's sources, or nullptr when it has none.
  const ErrorLevelSources* Find(const LabelEntry* label) const;
  // Room for the sources of `labels` labels.
  void reserve(size_t labels) { filed.reserve(labels); }
  void clear() {
    place.clear();
    filed.clear();
  }

  // By label number: the place in `filed` from 1, 0 for none. The filed
  // label is compared too: an entry of another table that shares a number
  // is filed beside it, and found by a search of `filed`.
  std::vector<uint32_t> place;
  std::vector<Filed> filed;
};

// Label structuring: the blocks open in the output, the block-ifs that
// templates opened, and the function being written. labels.cpp owns it; the
// rest of the conversion reads it.
struct BlockState {
  int32_t openBlocks = 0;  // ifs and loops open in the output
  int32_t openIfs = 0;     // of them, the ifs of conditional jumps
  // Then-branches whose else was written and whose end is still to come;
  // kept from one run to the next in the same process, as a reset leaves it.
  int32_t elseCount = 0;
  int32_t extraIfs = 0;  // further ifs ending at a label an open if targets
  std::array<int32_t, kIfStackLimit> ifStack{};
  int32_t ifStackDepth = 0;
  int32_t openDoLoops = 0;
  bool inFunction = false;
  bool functionClosed = false;
  LabelEntry* currentFunction = nullptr;
  // The labels the open ifs of conditional jumps end at, innermost last:
  // tells a label that ends another label's if (crossed jumps).
  std::vector<LabelEntry*> ifTargets;

  // A run starts: nothing is open (elseCount stays).
  void Reset();
  // A conditional jump opens an if, one block more; its end closes it.
  void OpenIf() {
    ++openBlocks;
    ++openIfs;
  }
  void CloseIf() {
    --openBlocks;
    --openIfs;
  }
  // The function `label` (nullptr: one of no known label) begins.
  void EnterFunction(LabelEntry* label) {
    inFunction = true;
    functionClosed = false;
    currentFunction = label;
  }
  // Its EndFunc was written.
  void CloseFunction() { functionClosed = true; }
  // What follows the main part's end belongs to functions.
  void EndMainPart() {
    inFunction = true;
    functionClosed = true;
  }
  // A function is being written and its EndFunc is still to come.
  bool FunctionOpen() const { return inFunction && !functionClosed; }
  // A template opens a block-if at the current block count; false when the
  // stack is full. A depth that left its bounds is taken back into them.
  bool PushBlockIf();
  // A template closes the block-if on top of the stack; false when none is
  // open or the top one was opened at another block count.
  bool PopBlockIf();
};

// ERRORLEVEL handling: the list of tested lines, where a test's value comes
// from while the list is being built, and the held-back template line.
// errorlevel.cpp owns it; the reference file fills and writes the list.
struct ErrorLevelState {
  // The lines whose ERRORLEVEL a later statement tests, in the order found,
  // as many as the script has. returnErrorCursor is 0 while the list is
  // being built, else the position (from 1) where the next search begins.
  std::vector<int32_t> returnErrorLines;
  int32_t returnErrorCursor = 0;
  // The last position (from 1) of each line in returnErrorLines, so that a
  // search from the cursor is one look-up; made from the first
  // listedIndexed entries, and made again when the list has grown since.
  // Whatever changes the list other than by appending sets listedIndexed
  // to 0.
  std::unordered_map<int32_t, int32_t> lastListedAt;
  size_t listedIndexed = 0;
  // While the list is being built: what the next test reads, the lines
  // recorded so far (each once), the sources each function returns with
  // and the functions a test after their call reads ERRORLEVEL from.
  ErrorLevelSources errorSources;
  // The recorded lines: a flag by line number for the lines of a script
  // (a hash set missed the cache at each line a test reads), a set for any
  // other number.
  std::vector<bool> recordedLineFlags;
  std::unordered_set<int32_t> recordedErrorLines;
  LabelSources returnSources;
  std::vector<const LabelEntry*> testedCallees;
  // What reaches each label by a jump or a call to it, the labels whose
  // arrivals a test reads, and whether a test reads the start value.
  LabelSources arrivalSources;
  std::vector<const LabelEntry*> testedLabels;
  std::unordered_set<const LabelEntry*> testedCalleeSet;  // testedCallees, for the look-up
  std::unordered_set<const LabelEntry*> testedLabelSet;   // testedLabels, for the look-up
  bool startTested = false;
  int32_t nestedStatements = 0;  // nested statements being converted
  int32_t boundArguments = 0;    // arguments bound so far of the statement of its own
  bool deferredPending = false;
  ArgumentLink* deferredStatement = nullptr;
  const TemplateLine* deferredLine = nullptr;
  int32_t deferredAt = 0;  // the line (referenceLine) of the held-back statement
  bool replaying = false;

  // A run starts: no list, and a test before any setting statement reads
  // the value the script starts with (deferredStatement and replaying stay).
  void Reset();
  // The list is being built: no list was read.
  bool Collecting() const { return returnErrorCursor == 0; }
  // The template line `line` of the statement `head`, on line `at`, is held
  // back until the next statement shows whether it tests ERRORLEVEL.
  void Hold(ArgumentLink* head, const TemplateLine* line, int32_t at) {
    deferredStatement = head;
    deferredLine = line;
    deferredPending = true;
    deferredAt = at;
  }
  // The reference file's list is read afresh, line by line.
  void ClearList() {
    returnErrorLines.clear();
    listedIndexed = 0;
  }
  void LoadListedLine(int32_t line) {
    returnErrorLines.push_back(line);
    returnErrorCursor = 1;
  }
  // Appends `line` to the list unless it is there already; true when added.
  bool RecordLine(int32_t line);
  // A test reads what `callee` returns with, or what reaches `label`; true
  // when that is new.
  bool RecordCallee(const LabelEntry* callee);
  bool RecordLabel(const LabelEntry* label);
  // The list in line order, as the reference file keeps it.
  void SortList();
  // True when `line` is on the list from the cursor on; the cursor then
  // moves by one step.
  bool TakeListedLine(int32_t line);
};

// Loop exits: a conditional jump inside a loop to a label defined right
// after the loop's end leaves the loop instead of opening an if. The first
// phase finds them (loopExitsFound, carried by the reference file), the
// next one writes them (loopExitLines). loop_exits.cpp owns it.
struct LoopExitState {
  std::string loopExitForm;               // what #T writes for a loop exit; empty: none are written
  std::vector<int32_t> loopExitLines;     // lines to write as loop exits, sorted
  std::vector<int32_t> loopExitsFound;    // lines found in this run
  std::vector<OpenLoop> openLoops;        // innermost last
  std::vector<LoopJump> closedLoopJumps;  // the jumps of the loop that ended last
  int32_t closedLoopLine = 0;             // the line at which it ended (referenceLine)
  LabelEntry* loopExitLabel = nullptr;    // the loop exit bound on line loopExitLine
  int32_t loopExitLine = 0;

  // A run starts: no form, no lines, no loop open.
  void Reset();
  // A "[LoopExit]" line of the reference file; the list stays sorted.
  void AddListedLine(int32_t line);
  // True when the jump on `line` is to be written as a loop exit.
  bool Listed(int32_t line) const;
};

struct ConversionState {
  // lineNumber is MessageLog::lineNumber: the physical line, which every
  // message names. referenceLine numbers the lines as the reference file's
  // line lists ([ReturnError], [LoopExit]) store them: the line an NLCommand
  // statement reads its arguments from is not counted there, so from such a
  // statement on it lags lineNumber by one more each time. Stored files rely
  // on that numbering.
  int32_t referenceLine = 0;
  // A reference file whose read failed partway, with the system's reason:
  // what was taken from it is not all it holds, so the pass cannot stand.
  std::string unreadReference;
  int32_t indent = 0;
  bool indentCapped = false;     // the indentation limit was reached and reported
  int32_t cutLinesReported = 0;  // lines reported as cut at a NUL
  int32_t tempCounter = 0;
  BlockState blocks;
  ArgumentLink* currentStatement = nullptr;
  bool usesInit = false;
  bool usesCmp = false;
  bool usesErr = false;
  bool usesIdx = false;
  bool globalsWritten = false;
  bool globalsHeadingWritten = false;  // the heading of the global declarations
  // The script's ".ini" file was found to be a file of its own, not a
  // reference file, and that was logged.
  bool foreignReferenceReported = false;
  ErrorLevelState errorLevel;
  LoopExitState loopExits;
  int32_t lastCodeLine = 0;  // the last line that was no comment or empty line (referenceLine)
  // The structurer writes this run: the label counters stay still, and a
  // conditional jump's #I and #T write flowKeyword and flowThen.
  bool structured = false;
  std::string flowKeyword;
  std::string flowThen;
  // Label structuring wrote a marker, or met a jump it could not follow.
  bool flowFault = false;
  // The structurer holds the script: the line after the statement being
  // converted, for a statement that reads its arguments from there.
  std::string_view heldArguments;
  bool hasHeldArguments = false;
  int heldArgumentsCursor = 0;
  // The structurer writes: the label entry of each label the script
  // defines, by the flow graph's number (nullptr for the others), and the
  // one the line being converted jumps to or calls, which its label
  // argument takes without looking its name up again.
  std::vector<LabelEntry*> flowLabels;
  LabelEntry* lineLabel = nullptr;
  // The structurer writes every block in one loop, chosen by $__go.
  bool dispatch = false;
  // The structurer's test: its block or action runs when the jump is taken.
  bool flowTaken = false;
  // One per conditional jump written, in order.
  std::vector<ConditionNote> conditionNotes;
  // The structurer writes out of script order: the script line of each
  // line-count note of the output (0 for lines of its own).
  std::vector<int32_t> outputOrigins;
  // The statements whose argument names an array of parts that the script
  // reads by name (the definitions file's block "#Arrays"): the statement
  // name and the argument's digit.
  std::vector<std::pair<std::string, char>> arrayArguments;
  // The arrays of parts such statements have filled so far: after the
  // statement, part2 is element 2 of the array part.
  std::vector<std::string> partsArrays;
  // Set once the script includes another: what that one sets, the script
  // may read.
  bool includesScripts = false;
  // Set after the run when the written script holds a marker line (an error
  // or warning line, or one written by the structure check).
  bool outputHasMarkers = false;
  // With Options::mapSourceLines, after the run: entry i the line of the
  // written script (from 1) at which what source line i + 1 wrote begins,
  // and one entry more, where what follows the script's lines begins. A
  // structure marker belongs to the source line of the line it stands
  // before. Empty otherwise.
  std::vector<int32_t> outputLineOfSource;
  // By label number (LabelEntry::number): the source line of each label's
  // first label line in this run, kNoLabelLine for none; a later definition
  // is marked (jumps reach the first). A vector, since a large script's
  // labels are many and a hash map missed the cache at each label line.
  static constexpr int32_t kNoLabelLine = INT32_MIN;
  std::vector<int32_t> firstLabelLines;
};

// Sets the fields a conversion run starts from (everything but elseCount,
// deferredStatement, globalsWritten and replaying); each group resets its
// own. lineNumber is reset by the caller.
void ResetRunState(ConversionState& state);

// Sets the fields a program run starts from, which every conversion run of
// the process keeps: no globals written, no held-back line replaying.
void ResetProgramState(ConversionState& state);

}  // namespace yarshift
