/*
 * Gives each message kind its id and its title from one constant table. Both look-ups go through
 * InfoOf, which uses the kind's number as the index, so no search is needed. That works only while
 * the rows stand in the order of the enum, which a check at compile time enforces. A new kind
 * therefore needs its enumerator and its row at the same place in both lists.
 */
#include "log/messages.h"

#include <array>

namespace yarshift {

namespace {

// One row of the table. The id is written out because it cannot be computed from the kind:
// kStatementUnknown has the number 8 but the id "YS201", and the ids leave gaps between their
// groups. Both texts are views of string literals, so they stay valid for the whole run and
// callers may keep them.
struct KindInfo {
  MessageKind kind;
  std::string_view id;
  std::string_view title;
};

using K = MessageKind;

// In the order of the enum: the look-up indexes it by the kind.
constexpr std::array<KindInfo, static_cast<size_t>(K::kCount)> kKinds{{
    {K::kNone, "", ""},
    {K::kConfigCannotOpen, "YS101", "definitions file cannot be opened"},
    {K::kBadBuiltin, "YS102", "bad built-in type definition"},
    {K::kInvalidVariable, "YS103", "invalid variable definition"},
    {K::kBadBuiltinRef, "YS104", "reference to an unknown built-in type"},
    {K::kInvalidParameter, "YS105", "parameter of an unknown type"},
    {K::kBadStatement, "YS106", "bad template line of a statement"},
    {K::kBadDiscriminator, "YS107", "bad discriminator of a statement"},
    {K::kStatementUnknown, "YS201", "statement unknown"},
    {K::kMissingParameter, "YS202", "missing parameter"},
    {K::kParameterImpossible, "YS203", "parameter cannot be converted"},
    {K::kTooManyParameters, "YS204", "too many parameters"},
    {K::kValueNotInTable, "YS205", "value not in the table of its type"},
    {K::kTooManyNestedIfs, "YS206", "too many nested block ifs"},
    {K::kIndentCapped, "YS207", "blocks nested deeper than 99 levels"},
    {K::kUnsetVariable, "YS208", "variable read but set nowhere"},
    {K::kSystemVariableSetLate, "YS209", "system variable set after it was read"},
    {K::kMissingArgument, "YS210", "argument left out of the line"},
    {K::kNotAVariableName, "YS211", "argument that is no variable name"},
    {K::kTextAfterNul, "YS212", "text after a NUL character dropped"},
    {K::kScriptLooksUtf16, "YS213", "script looks like UTF-16 without its byte-order mark"},
    {K::kIllegalLabel, "YS301", "illegal label definition"},
    {K::kUnreferencedLabel, "YS302", "label that cannot be referenced"},
    {K::kCrossedJumps, "YS303", "crossed jumps"},
    {K::kAssumedFunction, "YS304", "label assumed to start a function"},
    {K::kIfElseNesting, "YS305", "bad nesting of if, else and endif"},
    {K::kRoutineToUntil, "YS306", "jump back to a routine label, written as until"},
    {K::kWhileByGoto, "YS307", "while label reached by a jump"},
    {K::kUnsupportedIf, "YS308", "unsupported if nesting"},
    {K::kDoUntilToWhile, "YS309", "do-until label changed to a while label"},
    {K::kUnsupportedWhile, "YS310", "unsupported while nesting"},
    {K::kRoutineToWend, "YS311", "jump back to a routine label, written as wend"},
    {K::kUndefinedLabel, "YS312", "label not defined, converted to a call"},
    {K::kLabelNotDefined, "YS313", "label used but defined nowhere"},
    {K::kLabelDefinedTwice, "YS314", "label defined a second time"},
    {K::kBlockCloserMismatch, "YS351", "block closed by the wrong keyword"},
    {K::kBlockNeverClosed, "YS352", "block never closed"},
    {K::kBlockElseOutsideIf, "YS353", "else outside an if"},
    {K::kBlockSecondElse, "YS354", "second else of an if"},
    {K::kBlockFuncInsideBlock, "YS355", "Func inside an open block"},
    {K::kFlowDiffers, "YS361", "control flow of the output differs from the script"},
    {K::kRerunWithReference, "YS401", "ERRORLEVEL test needs the reference file"},
    {K::kInvalidGlobal, "YS501", "invalid global definition in the reference file"},
    {K::kReferenceIsScript, "YS502", "reference file is the script itself"},
    {K::kReferenceIsDefinitions, "YS503", "reference file is the definitions file"},
    {K::kReferenceNotRegular, "YS504", "reference file is not a regular file"},
    {K::kReferenceUnreadable, "YS505", "reference file cannot be read"},
    {K::kReferenceNotWritten, "YS506", "reference file cannot be written"},
    {K::kReferenceForeign, "YS507", "the .ini is the script's own settings file"},
    {K::kIncludeNotFound, "YS508", "included script not found"},
    {K::kIncludeFromVariable, "YS509", "included script named by a variable"},
    {K::kScriptCannotOpen, "YS601", "script cannot be opened"},
    {K::kScriptHasOutputExtension, "YS602", "script has the output extension"},
    {K::kDefinitionsHasOutputName, "YS603", "definitions file has the output name"},
    {K::kOutputCannotOpen, "YS604", "output cannot be opened"},
    {K::kOutputCannotWrite, "YS605", "output cannot be written"},
    {K::kFirstPhaseFailed, "YS606", "first phase failed"},
    {K::kArgumentUnreadable, "YS607", "argument that cannot be read as written"},
    {K::kOutputEditedReplaced, "YS608", "output edited by hand, replaced"},
    {K::kManifestNotWritten, "YS609", "manifest of the output folder not written"},
    {K::kScriptCannotRead, "YS610", "script cannot be read"},
    {K::kBatchNoScript, "YS701", "no such script or folder"},
    {K::kBatchDefinitionsAsScript, "YS702", "definitions file named as a script"},
    {K::kBatchNotWritten, "YS703", "output not written"},
    {K::kBatchNotConverted, "YS704", "script not converted"},
    {K::kBatchOutputUnreadable, "YS705", "output cannot be read, not replaced"},
    {K::kBatchFolderNotRecorded, "YS706", "outputs of a folder not recorded"},
    {K::kBatchInternalError, "YS707", "internal error in a script's job"},
    {K::kBatchNotDurable, "YS708", "output in place, not made durable"},
}};

// Tells whether each row stands at the index equal to its kind. With the rows of YS101 and YS102
// swapped, index 1 would hold kind 2 and the result would be false. A row missing anywhere is
// found too: the array has kCount elements whatever is listed, and those left over at the end are
// zero-filled, so their kind reads as 0 at a higher index.
constexpr bool InOrder() {
  for (size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
// Stops the build rather than letting a misplaced row give a kind the id of another. Only the
// kinds are compared: a repeated id or a wrong title passes, so those need care when a row is
// edited.
static_assert(InOrder(), "the table of message kinds follows the enum");

const KindInfo& InfoOf(MessageKind kind) {
  // The enum's underlying type is unsigned, so an upper bound is the only check the index needs.
  size_t index = static_cast<size_t>(kind);
  // kCount, or a number cast to the enum from beyond it, falls back to row 0, that of kNone, and
  // so yields empty texts instead of a read past the table.
  return kKinds[index < kKinds.size() ? index : 0];
}

}  // namespace

std::string_view MessageId(MessageKind kind) { return InfoOf(kind).id; }

std::string_view MessageTitle(MessageKind kind) { return InfoOf(kind).title; }

}  // namespace yarshift
