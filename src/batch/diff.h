// Unified diffs of an output as it is and as the batch would write it, in a
// form that patch -p0 and git apply -p0 apply to the tree.
#pragma once

#include <string>
#include <string_view>

namespace yarshift::batch {

// A unified diff from `before` to `after` (file bytes), headed by "--- " and
// "+++ " lines naming `path` (quoted by QuotePath); `created` heads the old
// side with /dev/null. Lines keep their own line ends ("\r\n" stays "\r\n"),
// and a last line without one is followed by "\ No newline at end of file".
// Empty when both are the same bytes.
std::string UnifiedDiff(std::string_view before, std::string_view after, const std::string& path,
                        bool created);

// `path` as a diff header names it: as it is when it holds only printable
// ASCII without blanks, double quotes or backslashes; otherwise in double
// quotes with C escapes (\t, \n, \", \\, and three octal digits for every
// other control character and every byte above 127), as git writes it.
std::string QuotePath(std::string_view path);

}  // namespace yarshift::batch
