// The label reference file that carries what one conversion learned (label
// roles, signatures, globals, environment variables, ERRORLEVEL lines) into
// the next one.
#pragma once

#include <string_view>

#include "model/context.h"

namespace yarshift {

// 1 for the script being converted, 0 for an included script.
enum ReadMode { kReadIncluded = 0, kReadOwnScript = 1 };

// Reads the reference file that belongs to `path` (the script, or an include
// name as written into the output). Returns true when the file supplied the
// global declarations of the output (globalsWritten at the end).
bool ReadReferenceFile(Context& ctx, std::string_view path, ReadMode readMode);

// Writes the reference file of the script at `path` (with /R), to be put in
// place whole by CommitReferenceFile once the output is, and in the second
// phase deletes the "in_" file. A reference file
// asked for and not written is logged as an error or a warning, which makes
// the run one to check.
void WriteReferenceFile(Context& ctx, std::string_view path);

// In the second phase, deletes the "in_" file the first phase passed on for
// the script at `path`: a run whose output failed leaves it behind no more
// than a run that ends well.
// Puts the reference file that WriteReferenceFile wrote in place, once the
// output is; reports it when that fails. Nothing happens when none waits.
void CommitReferenceFile(Context& ctx);

// Drops a reference file that waits to be put in place: its output was not
// written.
void DropReferenceFile(Context& ctx);

void RemovePassedReferenceFile(Context& ctx, std::string_view path);

}  // namespace yarshift
