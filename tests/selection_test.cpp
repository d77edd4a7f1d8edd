#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "definitions/definitions.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

struct Case {
  const char* line;
  int start;
  int expected;  // index in the definitions, -1 for none
};

// Each table runs against definitions made from `tokens` in file order.
void Check(const std::vector<const char*>& tokens, const std::vector<Case>& cases) {
  Definitions defs;
  for (const char* token : tokens) AddStatementDef(defs, token);
  for (const Case& c : cases) {
    const StatementDef* got = SelectStatement(defs, c.line, c.start);
    int index = -1;
    for (size_t i = 0; i < defs.statementDefs.size(); ++i) {
      if (&defs.statementDefs[i] == got) index = static_cast<int>(i);
    }
    EXPECT_EQ(index, c.expected) << "line [" << c.line << "] from " << c.start;
  }
}

TEST(SelectStatement, NamesAndDelimiters) {
  Check({"Show", "Hide", "Last"},
        {
            {"Show", 0, 0},
            {"show, x", 0, 0},
            {"  Show x", 2, 0},
            {"Last, y", 0, 2},
            {"Show\t, x", 0, 0},
            {"Show:, x", 0, -1},
            {"Show\tx", 0, -1},  // a tab does not end the name
            {"Other, x", 0, -1},
            {"", 0, -1},
            {"If x, Hide, y", 6, 1},  // a nested statement starts mid-line
            {"Show", 10, -1},
            {"Show", -3, 0},
        });
}

TEST(SelectStatement, Discriminators) {
  Check({"Name#1ABC?", "Name#2c?", "Name#3?", "Name#2x?"},
        {
            {"Name, abc", 0, 0},
            {"Name,\tAbc\t, z", 0, 0},
            {"Name, 'abc', c", 0, 1},
            {"Name, a\\, b, c", 0, 1},      // escaped comma: two arguments
            {"Name, a\\\\, c", 0, 1},       // an escaped backslash escapes no comma
            {"Name, a\\\\\\, b, c", 0, 1},  // three backslashes: the comma is escaped
            {"Name, %abc%", 0, 2},          // raw text, third argument absent
            {"Name, q, r, s", 0, -1},
            {"Name, q, r, ", 0, 2},
            {"Name, q, x", 0, 2},  // the absent third argument satisfies Name#3? first
            {"Name", 0, 2},
            {"Name ,c", 0, 1},  // blank before the comma: empty first argument
        });
}

TEST(SelectStatement, EscapedCommaComparesLastPiece) {
  Check({"Name#1b?"}, {{"Name, a\\, b, c", 0, 0}, {"Name, a\\, c", 0, -1}});
}

TEST(SelectStatement, AbsentAndEmptyArguments) {
  Check({"Name#2x?", "Name#2?"}, {
                                     {"Name, a,", 0, 1},  // a trailing comma adds no argument
                                     {"Name, a, , b", 0, 1},
                                     {"Name, , x", 0, 0},
                                     {"Name", 0, 1},
                                 });
  Check({"Name#1x?"}, {{"Name", 0, -1}, {"Name, X", 0, 0}});
}

TEST(SelectStatement, FileOrderDecides) {
  Check({"Name", "Name#1x?"}, {{"Name, x", 0, 0}, {"Name", 0, 0}});
  Check({"Name#1x?", "Name"}, {{"Name, x", 0, 0}, {"Name, y", 0, 1}});
}

TEST(SelectStatement, ManyNamesAndValuesKeepTheFirstOfEach) {
  // Enough names and values to grow the indexes several times; every value
  // is defined twice, the second time in capitals, and the first stays.
  Definitions defs;
  for (int n = 0; n < 150; ++n) {
    AddStatementDef(defs, "Op" + std::to_string(n) + "#2v" + std::to_string(n) + "?");
    AddStatementDef(defs, "op" + std::to_string(n % 7) + "#1w" + std::to_string(n) + "?");
  }
  for (int n = 0; n < 150; ++n) {
    AddStatementDef(defs, "OP" + std::to_string(n) + "#2V" + std::to_string(n) + "?");
  }
  auto place = [&defs](const StatementDef* def) {
    for (size_t i = 0; i < defs.statementDefs.size(); ++i) {
      if (&defs.statementDefs[i] == def) return static_cast<int>(i);
    }
    return -1;
  };
  for (int n = 0; n < 150; ++n) {
    std::string number = std::to_string(n);
    EXPECT_EQ(place(SelectStatement(defs, "oP" + number + ", x, V" + number, 0)), 2 * n) << n;
    EXPECT_EQ(place(SelectStatement(defs, "Op" + number + ", x, v" + number + "x", 0)), -1) << n;
    // "op0" to "op6" share their names with "Op0" to "Op6".
    EXPECT_EQ(place(SelectStatement(defs, "op" + std::to_string(n % 7) + ", W" + number, 0)),
              2 * n + 1)
        << n;
  }
}

TEST(SelectStatement, NoDefinitions) { Check({}, {{"Name", 0, -1}, {"", 0, -1}}); }

// The walk over every definition of the name in file order, trying each
// discriminator on the raw arguments: the index must choose exactly what it
// chooses.
const StatementDef* FirstFitInTurn(const Definitions& defs, std::string_view line, int start) {
  std::string name;
  int afterName = start;
  ScanToken(name, line, afterName, " ,");
  for (const StatementDef& def : defs.statementDefs) {
    if (!EqualsNoCase(def.name, name)) continue;
    if (def.discriminatorParameter < 1) return &def;
    std::string wanted = def.discriminatorValue.value_or("");
    std::string piece;
    int pos = afterName, counter = 0;
    bool decided = false, fits = false;
    while (!decided && CharAt(line, pos) != '\0') {
      ScanToken(piece, line, pos, ",");
      size_t backslashes = 0;
      while (backslashes < piece.size() && piece[piece.size() - 1 - backslashes] == '\\') {
        ++backslashes;
      }
      if (backslashes % 2 == 1) continue;
      if (++counter == def.discriminatorParameter) {
        decided = true;
        fits = EqualsNoCase(piece, wanted);
      }
    }
    if (decided ? fits : wanted.empty()) return &def;
  }
  return nullptr;
}

TEST(SelectStatement, IndexChoosesWhatTheWalkInFileOrderChooses) {
  const char* values[] = {"", "x", "X", "y", "'x'", "a\\\\"};
  const char* pieces[] = {"", "x", "X", "y", " y ", "'x'", "a\\", "a\\\\"};
  std::mt19937 random(12);
  for (int round = 0; round < 200; ++round) {
    Definitions defs;
    int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      std::string token = random() % 2 ? "Op" : "op";
      int position = static_cast<int>(random() % 4);
      if (position > 0) {
        token += "#" + std::to_string(position) + values[random() % 6] + "?";
      }
      AddStatementDef(defs, token);
    }
    for (int l = 0; l < 30; ++l) {
      std::string line = "OP";
      int arguments = static_cast<int>(random() % 5);
      for (int a = 0; a < arguments; ++a)
        line += std::string(a ? "," : ", ") + pieces[random() % 8];
      if (random() % 4 == 0) line += ",";
      std::string listed;
      for (const StatementDef& def : defs.statementDefs) {
        listed += " " + def.name + "#" + std::to_string(def.discriminatorParameter) +
                  def.discriminatorValue.value_or("(none)");
      }
      auto place = [&defs](const StatementDef* def) {
        for (size_t i = 0; i < defs.statementDefs.size(); ++i) {
          if (&defs.statementDefs[i] == def) return static_cast<int>(i);
        }
        return -1;
      };
      ASSERT_EQ(place(SelectStatement(defs, line, 0)), place(FirstFitInTurn(defs, line, 0)))
          << line << " with" << listed;
    }
  }
}

}  // namespace
}  // namespace yarshift
