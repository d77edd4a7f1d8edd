// Formatting without vsnprintf: Printf puts the common formats together
// itself and must give exactly what the C library gives; WriteFormat writes
// its one "%s" in place and must write what Printf would.
#include "log/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "convert/output.h"
#include "e2e_support.h"

namespace yarshift {
namespace {

std::string Library(const char* format, const char* text, int number) {
  char out[512];
  std::snprintf(out, sizeof out, format, text, number);
  return out;
}

TEST(Printf, AgreesWithTheLibrary) {
  // Each format takes a text and a number, in that order; those with a flag,
  // width, precision or another conversion go through the library.
  const char* formats[] = {
      "plain %s and %d", "%s%d",    "%s = %d%%", "100%% %s %d", "%-6s|%d",
      "%s|%5d",          "%s|%.4d", "%.2s|%d",   "%s|%x",       "%%%s%%%d%%",
  };
  const int numbers[] = {0, 7, -42, INT_MAX, INT_MIN};
  for (const char* format : formats) {
    for (int number : numbers) {
      for (const char* text : {"", "label", "a%sb"}) {
        EXPECT_EQ(Printf(format, text, number), Library(format, text, number))
            << format << " / " << text << " / " << number;
      }
    }
  }
}

TEST(Printf, LongTextsAndTheLibraryPath) {
  const std::string longText(5000, 'x');
  EXPECT_EQ(Printf("<%s>", longText.c_str()), "<" + longText + ">");
  EXPECT_EQ(Printf("<%6.3s>", longText.c_str()), "<   xxx>");
  EXPECT_EQ(Printf("%.4d: %s", 12, longText.c_str()), "0012: " + longText);
}

TEST(WriteFormat, WritesWhatPrintfWould) {
  struct Case {
    const char* format;
    std::string arg;
    const char* expected;
  };
  const Case cases[] = {
      {"endif\t\t; %s\n", "L1", "endif\t\t; L1\r\n"},
      {"%s", "", ""},
      {"while (1)\t\t; %s", "a%db", "while (1)\t\t; a%db"},
      {"cut %s at NUL", std::string("ab\0cd", 5), "cut ab at NUL"},
      {"%s = 100%%", "x", "x = 100%"},
      {"no conversion\n", "ignored", "no conversion\r\n"},
  };
  for (const Case& c : cases) {
    testing::SystemHost host;
    Context ctx(host);
    ctx.output.OpenMemory();
    WriteFormat(ctx, c.format, c.arg);
    EXPECT_EQ(ctx.output.memory(), c.expected) << c.format;
  }
}

}  // namespace
}  // namespace yarshift
