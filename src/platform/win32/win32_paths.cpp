// Texts of the Windows backend; no system call here.
#include <cstdio>

#include "platform/win32/win32.h"

namespace yarshift::win32 {

// The argument text is appended unchanged, so the caller must already have quoted any argument
// that holds blanks.
std::string ChildCommandLine(std::string_view executable, std::string_view argumentText) {
  std::string line;
  if (executable.find_first_of(" \t") != std::string_view::npos) {
    line += '"';
    line.append(executable);
    line += '"';
  } else {
    line.append(executable);
  }
  line += ' ';
  line.append(argumentText);
  return line;
}

std::string VersionNumbers(uint32_t mostSignificant, uint32_t leastSignificant) {
  // At most 24 characters are needed: four five-digit numbers, three dots, the closing zero.
  char text[48];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (mostSignificant >> 16) & 0xFFFFu,
                mostSignificant & 0xFFFFu, (leastSignificant >> 16) & 0xFFFFu,
                leastSignificant & 0xFFFFu);
  return text;
}

}  // namespace yarshift::win32
