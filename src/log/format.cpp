#include "log/format.h"

#include <cstdarg>
#include <cstdio>

namespace yarshift {

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Most texts fit the first guess, which saves the measuring pass.
  std::string result(255, '\0');
  int size = std::vsnprintf(result.data(), result.size() + 1, format, copy);
  va_end(copy);
  if (size < 0) size = 0;
  if (static_cast<size_t>(size) > result.size()) {
    result.resize(static_cast<size_t>(size));
    std::vsnprintf(result.data(), result.size() + 1, format, args);
  } else {
    result.resize(static_cast<size_t>(size));
  }
  va_end(args);
  return result;
}

}  // namespace yarshift
