// The kinds of message the program reports as errors and warnings, each
// with a short stable id ("YS201"). The ids are grouped by where the message
// comes from; docs/messages.md explains every one. An id, once given, keeps
// its meaning: users look it up, and reports and CI annotations carry it.
#pragma once

#include <cstdint>
#include <string_view>

namespace yarshift {

enum class MessageKind : uint16_t {
  kNone = 0,  // plain text: banner, usage text, traces, end of conversion
  // The definitions file (YS1xx).
  kConfigCannotOpen,
  kBadBuiltin,
  kInvalidVariable,
  kBadBuiltinRef,
  kInvalidParameter,
  kBadStatement,
  kBadDiscriminator,
  // Statement lines of the script (YS2xx).
  kStatementUnknown,
  kMissingParameter,
  kParameterImpossible,
  kTooManyParameters,
  kValueNotInTable,
  kTooManyNestedIfs,
  kIndentCapped,
  kUnsetVariable,
  kSystemVariableSetLate,
  kMissingArgument,
  kNotAVariableName,
  kTextAfterNul,
  kScriptLooksUtf16,
  // Labels and jumps (YS3xx).
  kIllegalLabel,
  kUnreferencedLabel,
  kCrossedJumps,
  kAssumedFunction,
  kIfElseNesting,
  kRoutineToUntil,
  kWhileByGoto,
  kUnsupportedIf,
  kDoUntilToWhile,
  kUnsupportedWhile,
  kRoutineToWend,
  kUndefinedLabel,
  kLabelNotDefined,
  kLabelDefinedTwice,
  // The block structure of the written script (YS35x).
  kBlockCloserMismatch,
  kBlockNeverClosed,
  kBlockElseOutsideIf,
  kBlockSecondElse,
  kBlockFuncInsideBlock,
  // The control flow of the written script (YS36x).
  kFlowDiffers,
  // ERRORLEVEL tests (YS4xx).
  kRerunWithReference,
  // The reference file (YS5xx).
  kInvalidGlobal,
  kReferenceIsScript,
  kReferenceIsDefinitions,
  kReferenceNotRegular,
  kReferenceUnreadable,
  kReferenceNotWritten,
  kReferenceForeign,
  kIncludeNotFound,
  kIncludeFromVariable,
  // The run and its files (YS6xx).
  kScriptCannotOpen,
  kScriptHasOutputExtension,
  kDefinitionsHasOutputName,
  kOutputCannotOpen,
  kOutputCannotWrite,
  kFirstPhaseFailed,
  kArgumentUnreadable,
  kOutputEditedReplaced,
  kManifestNotWritten,
  kScriptCannotRead,
  // The batch program (YS7xx).
  kBatchNoScript,
  kBatchDefinitionsAsScript,
  kBatchNotWritten,
  kBatchNotConverted,
  kBatchOutputUnreadable,
  kBatchFolderNotRecorded,
  kBatchInternalError,
  kBatchNotDurable,
  kCount,  // not a kind: the number of kinds
};

// The id of `kind` ("YS201"); empty for kNone.
std::string_view MessageId(MessageKind kind);

// What the kind is about in a few words ("statement unknown"), the short
// description CI reports show beside the id; empty for kNone.
std::string_view MessageTitle(MessageKind kind);

}  // namespace yarshift
