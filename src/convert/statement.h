// Statement conversion: one source line selected, its arguments bound by
// parameter type, nested statements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// Converts one source line that is neither empty nor a comment, starting at
// `cursor` (which moves). `topLevel` is true for a script line, false for a
// nested statement. Returns 1 when no definition was selected (or a label line had
// an error), else 0.
int ConvertLine(Context& ctx, std::string& line, int& cursor, bool topLevel);

// ConvertLine for a line whose head is read already: `selection` is what
// SelectLine gives for `line` and `cursor`.
int ConvertSelected(Context& ctx, std::string& line, int& cursor, const LineSelection& selection,
                    bool topLevel);

// Takes the statements that fill an array of parts from the definitions
// file's block "#Arrays": each template line names a statement and the
// number of its argument that names the array ("Split 3"). Called at the
// start of a run.
void StartArrayStatements(Context& ctx);

// Writes, after the start code, the first value of each script variable
// that the reference file names for a system variable the script assigns:
// the system's value, which version 2 reads until the first assignment.
void StartOwnSystemNames(Context& ctx);

}  // namespace yarshift
