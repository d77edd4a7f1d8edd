// The conversion: one run over a script, statement and label lines, text
// arguments, template expansion, label structuring and ERRORLEVEL handling.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// ---- conversion run ----

// Converts the script at `scriptPath` into the ".ya3" file beside it.
// Returns 0 when the conversion ran to its end, 1 when the script or the
// output cannot be opened (the reason is logged).
int ConvertScript(Context& ctx, const std::string& scriptPath);

// Marks an include of a script that is not there (a warning, and a marker
// line before the statement's line): the statement `def` includes the
// script that its argument names through the directive #?A.
void MarkMissingIncludes(Context& ctx, const StatementDef& def, const ArgumentLink* slot);

// Marks what the script uses but defines nowhere, once its lines are
// through: every label that it uses as a jump or call target and neither
// defines nor finds as a function in a reference file read in this run (an
// error at the line of its first use), and every script variable that it
// reads but no statement assigns (a warning at its first read; not for a
// script that includes others, which may set it). Each gets a marker line
// where the output stands.
void MarkUndefinedNames(Context& ctx);

// True when the variable `name` is read from the environment: a standard
// Windows environment variable (the definitions file's block
// "#Environment", compared without regard to case) or one that the
// converting machine's environment holds.
bool ReadFromEnvironment(Context& ctx, std::string_view name);

// ---- statement conversion ----

// Converts one source line that is neither empty nor a comment, starting at
// `cursor` (which moves). `topLevel` is true for a script line, false for a
// nested statement. Returns 1 when no definition was selected (or a label line had
// an error), else 0.
int ConvertLine(Context& ctx, std::string& line, int& cursor, bool topLevel);

// ConvertLine for a line whose head is read already: `selection` is what
// SelectLine gives for `line` and `cursor`.
int ConvertSelected(Context& ctx, std::string& line, int& cursor, const LineSelection& selection,
                    bool topLevel);

// Binds the argument at `cursor` for a parameter of type index `typeIndex`.
// Returns the bound entry, or monostate when the parameter binds nothing.
ArgumentLink::Target BindArgument(Context& ctx, std::string& line, int& cursor, uint32_t typeIndex);

// The entry `text` names as a symbol of type `code`: a label (kLabel), a
// variable (kVariable), a defined variable (kVariableDef) or a new text
// (kValue); monostate for any other type or a refused name.
ArgumentLink::Target ResolveSymbol(Context& ctx, BuiltinType code, std::string_view text,
                                   bool returnExisting);

// ---- text arguments ----

// Converts the version-2 argument at `cursor` into a version-3 expression
// in `out` (its old text replaced, its storage kept); the cursor ends after
// the argument and the comma that ended it. False only for a Default
// argument that is the word default, which binds nothing (`out` then holds
// no result).
bool ConvertTextArgument(Context& ctx, uint32_t typeIndex, std::string_view line, int& cursor,
                         std::string& out);

// Converts the %name% reference whose name starts at `cursor` (after the
// opening "%"), appending its text to `out`; the cursor ends on the closing
// "%". True when the reference was resolved.
bool ConvertPercentReference(Context& ctx, std::string& out, std::string_view line, int& cursor);

// ---- template expansion ----

// Writes the version-3 lines of the statement or label whose head is `head`.
void ExpandStatement(Context& ctx, ArgumentLink* head, bool topLevel);

// Handles a digit directive (see the directive language); for a character
// that is no digit, writes `pending` and returns false.
bool EmitArgument(Context& ctx, const ArgumentLink* slot, char digit, std::string_view pending);

// ---- label structuring ----

// The label branch of ConvertLine: `name` is the line's first token (without
// its colon), `cursor` stands after the colon.
int ConvertLabelLine(Context& ctx, std::string& line, int& cursor, const std::string& name,
                     bool topLevel);

// Structures the block a label line begins, by the label's role. Reads and
// changes label.role and, in ctx.state, indent, openBlocks, openIfs,
// elseCount, extraIfs, openDoLoops and the block-if stack; reads
// inFunction and functionClosed. Writes the block's keyword line into the
// output; nesting errors go to the log and the output. By role:
//  - none, in a function whose body is closed, nothing open: the label
//    becomes an assumed function ("; TO BE CHECK Function assume", warning);
//  - none otherwise: "while (1)" opens a loop, one level in; the role
//    becomes kRoleWhile + openBlocks (a negative openBlocks is taken as 0);
//  - kRoleDoUntil: "do", one level in, one more open do loop;
//  - a function role (negative): CloseAllBlocks with the function; the head
//    follows in ExpandLabel;
//  - any other role (the if level its jumps gave it, or kRoleWhile from the
//    reference file): the if that jumps here ends ("endif", one level out,
//    one block and one if fewer, then CloseExtraIfs), or a then-branch whose
//    else was written ends (one else fewer), or a while label opens
//    "while(1)", one level in; a role that fits none of these is a nesting
//    error (elseCount becomes 0). Block-ifs that templates opened inside the
//    closed blocks are then closed with "endif" each.
void DefineLabel(Context& ctx, LabelEntry& label);

// Closes the further ifs that end at `label` as well (conditional jumps to a
// label an open if already targets, counted in ctx.state.blocks.extraIfs): one
// "endif ... Force extra clausing" line each, one level out, one block and
// one if fewer each, stopping after the line that finds no block open.
// extraIfs becomes 0; nothing happens when it is 0 or less.
void CloseExtraIfs(Context& ctx, LabelEntry& label);

// How far CloseAllBlocks closes: the open blocks, or the function too.
enum class CloseMode { kBlocks, kBlocksAndFunction };

// Closes every open block: the loops above the ifs ("wend ; close all
// loops"), then the ifs ("endif ; close all if"), each one level out, never
// more closings than openBlocks counts; openBlocks, openIfs and elseCount
// become 0 and an empty line follows when any block was closed. With
// kBlocksAndFunction an open function (inFunction and not functionClosed)
// ends too: an empty line, "EndFunc" with the function's name, and
// functionClosed is set. indent becomes 0 in every case; do loops, extra
// ifs and the block-if stack are left as they are.
void CloseAllBlocks(Context& ctx, CloseMode mode);

// BindArgument for the types Label, Func and Else: the rest of the line is
// the label name; the cursor moves to the end of the line.
LabelEntry* BindLabelArgument(Context& ctx, std::string& line, int& cursor, uint32_t typeIndex);

// The label side of ExpandStatement (a head of kind 1).
void ExpandLabel(Context& ctx, ArgumentLink* head);

// True when the statement is the conditional jump that closes an open do
// loop, which its template writes as "until": its jump argument names a
// do-until label or a function whose body is a do loop. Any other
// conditional jump inside a do loop opens an if as it would outside one.
bool ClosesDoLoop(const ConversionState& s, const ArgumentLink* slot);

// The start of a template line marked "I" (a conditional jump): a line
// that closes a do loop stands one level out.
void StartConditionLine(Context& ctx, const ArgumentLink* slot);

// The directive #I: "until" when the jump closes a do loop, else "if".
void WriteConditionKeyword(Context& ctx, const ArgumentLink* slot);

// The directive #T: nothing for an "until" (the do loop is closed), " = 0
// then continueloop" for a jump back to a while label, else "then" and one
// level in.
void WriteThen(Context& ctx, const ArgumentLink* slot);

// The directive #): the main part of the script ends (an exit): at the top
// level with no loop open, every block closes, and what follows belongs to
// functions.
void EndMainPart(Context& ctx, bool topLevel);

enum class LabelDirectiveResult { kContinue, kStop, kRestartSegments };

// The label directive "#?n" on argument `digit`.
LabelDirectiveResult LabelDirective(Context& ctx, const ArgumentLink* slot, char digit);

// Takes the statements that fill an array of parts from the definitions
// file's block "#Arrays": each template line names a statement and the
// number of its argument that names the array ("Split 3"). Called at the
// start of a run.
void StartArrayStatements(Context& ctx);

// ---- loop exits ----

// Takes the loop exit form of the definitions file (none: loop exits are
// neither found nor written). Called at the start of a run.
void StartLoopExits(Context& ctx);

// A loop with the head `head` begins in the output.
void OpenLoopOf(Context& ctx, LabelEntry& head);

// The loop of `head` (and every loop inside it) ends on the current line;
// nothing happens when no open loop has that head.
void CloseLoopOf(Context& ctx, const LabelEntry& head);

// Every open loop ends (all blocks are closed).
void CloseEveryLoop(Context& ctx);

// A conditional jump to `target` is being bound. Returns true when it is
// written as a loop exit: it then opens no block and gives the label no
// role.
bool BindLoopExit(Context& ctx, LabelEntry& target);

// True when the conditional jump of the current line to `target` is a loop
// exit (#T then writes the loop exit form).
bool IsLoopExitJump(const Context& ctx, const LabelEntry* target);

// `label` is defined on the current line. Returns true when only loop exits
// lead to it, so that its definition writes nothing.
bool LandLoopExits(Context& ctx, LabelEntry& label);

// ---- ERRORLEVEL handling ----

// The prefix at the start of a template line whose second character is "E"
// (after the indentation); sets `prefixFlag` when the line is on the list.
void WriteErrorLevelPrefix(Context& ctx, bool& prefixFlag);

// The directive #E at `position` (index of the "#") of its template line.
void WriteErrorLevelSuffix(Context& ctx, int position, bool prefixFlag);

// The directive #?E; returns true when the expansion is deferred (stops).
bool DeferErrorLevel(Context& ctx, ArgumentLink* head, const TemplateLine* line);

// Called for every bound argument whose text is "$__err" (unless /G).
// Returns whether a held-back expansion was replayed.
bool ResolveErrorLevel(Context& ctx, std::string_view sourceLine);

// The held-back line can no longer be replayed (a statement came between,
// or an argument that is no test): it is dropped, and while the list is
// being built its statement becomes what a later test records.
void DropDeferral(Context& ctx);

// The ERRORLEVEL side of an argument bound to `bound` (text `text`, type
// `typeIndex`) on `line`: a test of ERRORLEVEL resolves it (unless /G), any
// other argument drops the held-back line, and a subroutine argument is a
// call whose result the next test may read.
void NoteBoundArgument(Context& ctx, std::string_view line, std::string_view text,
                       const ArgumentLink::Target& bound, uint32_t typeIndex);

// Around the conversion of one statement: Begin returns the statement whose
// line is held back as this one starts (nullptr for none); End drops that
// line if this statement did not test it, so that no later statement's
// output comes between the held-back line and its statement.
const ArgumentLink* BeginStatementErrorLevel(Context& ctx, bool topLevel);
void EndStatementErrorLevel(Context& ctx, const ArgumentLink* heldBefore, bool topLevel);

// A label line: a held-back line is dropped, and a test after the label
// reads whatever a jump or a call to it brings (a function: that only).
void EnterLabelErrorLevel(Context& ctx, const LabelEntry& label);

// At the top of the converted script, after the declarations: the start
// value of $__err when the list says that a test reads it.
void StartErrorLevel(Context& ctx);

// The directive #): inside a function, a return with the current sources.
void NoteReturn(Context& ctx);

// After the last line: the subroutines and labels whose ERRORLEVEL a test
// reads give their lines to the list (0 for the start value), and $__err
// becomes a global when it crosses a function boundary.
void FinishErrorLevel(Context& ctx);

}  // namespace yarshift
