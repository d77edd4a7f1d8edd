// The definitions file that ships with the program: it loads cleanly, it
// exercises every parameter type, directive and marker text the converter
// knows, it holds the named blocks of the epilogue, and docs/language.md has
// a row for every statement it defines (and no row for one it does not).
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "definitions/definitions.h"
#include "e2e_support.h"
#include "model/context.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

const std::string kSource = YARSHIFT_SOURCE_DIR;

struct Shipped {
  testing::SystemHost host;
  Context ctx{host};
  int result = LoadContextDefinitions(ctx, kSource + "/data/Yarshift.dat");
};

Shipped& Definitions() {
  static Shipped shipped;
  return shipped;
}

bool IsNamedBlock(const StatementDef& def) { return !def.name.empty() && def.name[0] == '#'; }

std::set<std::string> StatementNames() {
  std::set<std::string> names;
  for (const StatementDef& def : Definitions().ctx.definitions.statementDefs) {
    if (!IsNamedBlock(def)) names.insert(LowerAscii(def.name));
  }
  return names;
}

TEST(ShippedDefinitions, LoadsWithoutProblems) {
  Shipped& shipped = Definitions();
  ASSERT_EQ(shipped.result, 0);
  const std::string& log = shipped.ctx.log.text;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("TO BE CHECKED"), std::string::npos) << log;
  // Blocks are separated by exactly one empty line.
  EXPECT_EQ(log.find("Empty line ignored"), std::string::npos) << log;
}

TEST(ShippedDefinitions, UsesEveryBuiltinType) {
  std::set<uint32_t> used;
  for (const StatementDef& def : Definitions().ctx.definitions.statementDefs) {
    for (const ParameterType* type : def.parameters) used.insert(type->index);
  }
  for (uint32_t index = 0; index < kBuiltinTypeCount; ++index) {
    EXPECT_TRUE(used.count(index)) << kBuiltinTypeNames[index] << " is used by no statement";
  }
}

// The directive of a "#" at `at`, as the converter reads it: the character
// after it, with the sub-letter of "#?".
std::string DirectiveAt(const std::string& text, size_t at) {
  if (at + 1 >= text.size()) return "";
  char c = text[at + 1];
  if (std::isdigit(static_cast<unsigned char>(c))) return "digit";
  if (c != '?') return std::string(1, c);
  if (at + 2 >= text.size()) return "?";
  char sub = text[at + 2];
  if (std::isdigit(static_cast<unsigned char>(sub))) return "?digit";
  return std::string("?") + sub;
}

TEST(ShippedDefinitions, UsesEveryDirective) {
  std::set<std::string> used;
  bool prefix = false;
  bool suffix = false;
  for (const StatementDef& def : Definitions().ctx.definitions.statementDefs) {
    if (IsNamedBlock(def)) continue;  // written verbatim, never expanded
    for (const TemplateLine& line : def.templates) {
      for (size_t at = line.text.find('#'); at != std::string::npos;
           at = line.text.find('#', at + 1)) {
        std::string directive = DirectiveAt(line.text, at);
        used.insert(directive);
        if (directive == "E") (at == 0 ? prefix : suffix) = true;
      }
    }
  }
  for (const char* directive : {"digit", ")", "-", "+", "[", "]", "?E", "?P", "?A", "?digit", "C",
                                "F", "I", "N", "R", "T", "_"}) {
    EXPECT_TRUE(used.count(directive)) << "directive #" << directive << " is never used";
  }
  EXPECT_TRUE(prefix) << "no template line begins with the ERRORLEVEL prefix #E";
  EXPECT_TRUE(suffix) << "no template line ends with the ERRORLEVEL suffix #E";
}

TEST(ShippedDefinitions, UsesEveryMarkerText) {
  std::set<std::string> values;
  for (const ParameterType& type : Definitions().ctx.definitions.parameterTypes) {
    for (const TypeMapping& mapping : type.mappings) values.insert(mapping.value);
  }
  for (const char* marker : {"$__err", "$???", "$?Done?"}) {
    EXPECT_TRUE(values.count(marker)) << marker << " is the value of no mapping";
  }
  // ERRORLEVEL is the variable that carries the translated value.
  const VariableDefinition* errorLevel = nullptr;
  for (const VariableDefinition& defined : Definitions().ctx.definitions.variableDefinitions) {
    if (EqualsNoCase(defined.name, "ERRORLEVEL")) errorLevel = &defined;
  }
  ASSERT_NE(errorLevel, nullptr);
  EXPECT_EQ(errorLevel->value, "$__err");
}

TEST(ShippedDefinitions, HoldsTheNamedBlocks) {
  for (const char* name :
       {"#StartCode", "#EndCode", "#Func__cmp", "#Func__err", "#Func__idx", "#Func__init"}) {
    const StatementDef* def = FindStatementDef(Definitions().ctx.definitions, name);
    ASSERT_NE(def, nullptr) << name;
    EXPECT_FALSE(def->templates.empty()) << name;
  }
}

// The statement names of the rows of the tables in the "## Statements"
// section of docs/language.md: the first cell of each row, in backticks.
std::vector<std::string> DocumentedStatements() {
  std::string doc;
  EXPECT_TRUE(testing::ReadFileBytes(kSource + "/docs/language.md", doc));
  std::vector<std::string> names;
  bool inSection = false;
  size_t pos = 0;
  while (pos < doc.size()) {
    size_t end = doc.find('\n', pos);
    if (end == std::string::npos) end = doc.size();
    std::string line = doc.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("## ", 0) == 0) inSection = line == "## Statements";
    if (!inSection || line.rfind("| `", 0) != 0) continue;
    size_t close = line.find('`', 3);
    if (close != std::string::npos) names.push_back(line.substr(3, close - 3));
  }
  return names;
}

TEST(ShippedDefinitions, EveryStatementIsDocumented) {
  std::set<std::string> defined = StatementNames();
  std::set<std::string> documented;
  for (const std::string& name : DocumentedStatements()) {
    documented.insert(LowerAscii(name));
    EXPECT_TRUE(defined.count(LowerAscii(name)))
        << "docs/language.md documents " << name << ", which the definitions do not define";
  }
  for (const std::string& name : defined) {
    EXPECT_TRUE(documented.count(name)) << "statement " << name << " has no row in the docs";
  }
  EXPECT_GE(defined.size(), 50u);
}

}  // namespace
}  // namespace yarshift
