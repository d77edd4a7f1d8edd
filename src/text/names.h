// How a version-2 variable name is built: an identifier, an element
// reference such as arr%i%, or a name that needs substitution such as
// my-var. The symbol tables apply these rules when they create entries; the
// definitions file checks its "%" keys with them without any table.
#pragma once

#include <string>
#include <string_view>

namespace yarshift {

// `name` up to its first NUL: a name ends there, as the texts it is cut
// from do.
std::string_view CutAtNul(std::string_view name);

// True when `name` is built like an element reference: a non-empty array
// name and a non-empty index name, each ended by "%" (blanks around them
// removed). `complete` tells whether nothing follows the second "%".
bool SplitElementReference(std::string_view name, std::string& array, std::string& index,
                           bool& complete);

// True when `name` holds a "-" or "$": it is written under a substituted
// version-3 name.
bool NeedsSubstitution(std::string_view name);

// True when the symbol tables accept `name` as a variable requested with
// kind "@" (a "%" key of the definitions file). Depends on the name alone:
// the answer is the same whatever the tables hold.
bool IsDefinableVariableName(std::string_view name);

}  // namespace yarshift
