#include "log/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace yarshift {

namespace {

// Appends `format` filled from `args` to `out` when it holds no conversion
// but "%s", "%d" and "%%"; false at the first other one (or a null text,
// which printf writes in its own way), leaving `out` partly written.
bool FormatPlain(std::string& out, const char* format, va_list args) {
  const char* run = format;
  for (const char* p = std::strchr(run, '%'); p != nullptr; p = std::strchr(run, '%')) {
    out.append(run, static_cast<size_t>(p - run));
    switch (p[1]) {
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) return false;
        out.append(text);
        break;
      }
      case 'd':
        out.append(std::to_string(va_arg(args, int)));
        break;
      case '%':
        out.push_back('%');
        break;
      default:
        return false;
    }
    run = p + 2;
  }
  out.append(run);
  return true;
}

std::string FormatWithLibrary(const char* format, va_list args) {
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
  return result;
}

}  // namespace

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result;
  // Room for the format and a few texts, so most texts grow in one step.
  result.reserve(std::strlen(format) + 64);
  // vsnprintf costs hundreds of instructions even for the shortest text;
  // nearly every format of the converter needs none of what it offers.
  const bool plain = FormatPlain(result, format, args);
  va_end(args);
  if (plain) return result;
  va_start(args, format);
  result = FormatWithLibrary(format, args);
  va_end(args);
  return result;
}

}  // namespace yarshift
