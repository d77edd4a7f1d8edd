// Label structuring: label lines, jumps, conditional jumps and calls made
// into blocks, by the roles of the labels and the counters of
// ConversionState::blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// The label branch of ConvertLine: `name` is the line's first token (without
// its colon), `cursor` stands after the colon.
// Marks the label line at source line `line` of a script the structurer
// holds when it defines `name` again: the label's definedLine is its first
// definition, where every jump goes. `entry`, when not nullptr, is what
// FindOrAddLabel gave for `name`, which spares looking it up again.
void MarkHeldLabelDefinition(Context& ctx, const LabelEntry* entry, std::string_view name,
                             int32_t line);
inline void MarkHeldLabelDefinition(Context& ctx, std::string_view name, int32_t line) {
  MarkHeldLabelDefinition(ctx, nullptr, name, line);
}

int ConvertLabelLine(Context& ctx, std::string& line, int& cursor, const std::string& name,
                     bool topLevel);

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

// The return form `form` (the text before the directive #R of a template
// of `def`) where no function is open: a return reached there has no call
// to go back to and ends the script, so it is written "exit", the form
// kept after it as a comment, and true is returned. False, with nothing
// written, inside a function, or when `def` is no return (one that ends
// the part it stands in, as the flow graph tells it).
bool WriteMainLevelReturn(Context& ctx, const StatementDef& def, std::string_view form);

enum class LabelDirectiveResult { kContinue, kStop, kRestartSegments };

// The label directive "#?n" on argument `digit`.
LabelDirectiveResult LabelDirective(Context& ctx, const ArgumentLink* slot, char digit);

}  // namespace yarshift
