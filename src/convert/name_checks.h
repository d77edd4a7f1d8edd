// Names used but given no meaning: labels defined nowhere, variables read
// but never set, included scripts that are not there; and the names read
// from the environment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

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

// The converted include name `text` without the quotes a script may put
// around a file name inside the string ('"lib dir\x.yar"' or
// '\'lib.yar\'' is 'lib dir\x.yar' or 'lib.yar'); any other text as it is.
std::string IncludeNameWithoutQuotes(std::string_view text);

}  // namespace yarshift
