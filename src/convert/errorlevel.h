// ERRORLEVEL handling: the prefix and suffix that assign a statement's
// result, the held-back line and the list of tested lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// The prefix at the start of a template line whose second character is "E"
// (after the indentation); sets `prefixFlag` when the line is on the list.
void WriteErrorLevelPrefix(Context& ctx, bool& prefixFlag);

// The directive #E at `position` (index of the "#") of its template line.
void WriteErrorLevelSuffix(Context& ctx, int position, bool prefixFlag);

// The directive #?E; returns true when the expansion is deferred (stops).
bool DeferErrorLevel(Context& ctx, ArgumentLink* head, const TemplateLine* line);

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
