// Unified diffs of an output as it is and as the batch would write it.
#pragma once

#include <string>
#include <string_view>

namespace yarshift::batch {

// A unified diff from `before` to `after` (file bytes; "\r\n" and "\n" both
// end a line, and lines are shown without their line end), headed by
// "--- `label`" and "+++ `label`" lines; `created` heads the old side with
// /dev/null instead. Empty when both hold the same lines.
std::string UnifiedDiff(std::string_view before, std::string_view after, const std::string& label,
                        bool created);

}  // namespace yarshift::batch
