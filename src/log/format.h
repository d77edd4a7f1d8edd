// printf-style formatting into a std::string, without any fixed buffer.
#pragma once

#include <string>

namespace yarshift {

// Formats like printf. Arguments for "%s" must be NUL-terminated C strings
// (use std::string::c_str()). Formats made only of text, "%s", "%d" and "%%"
// are put together directly; any other conversion goes through vsnprintf.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace yarshift
