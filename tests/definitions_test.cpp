/*
 * Loads small definitions files, written to the temporary folder, and checks the tables and the
 * log that result. Load puts two uncounted lines before the text under test, LoadDefinitions fills
 * the Definitions and MessageLog held in a Loaded, and Errors reduces the log to its messages.
 * Lookups by name, by statement line and by type index then show what a conversion would find.
 * Variables need a further step: they are only recorded by the load, and enter a table once
 * AddDefinedVariables has run on a Context built from the definitions.
 */
#include "definitions/definitions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "model/context.h"
#include "model/symbols.h"
#include "support/fault_files_host.h"

namespace yarshift {
namespace {

// The files the tests of this file wrote, removed when the test program ends
// so that a run of the suite leaves nothing in the temporary folder.
struct WrittenFiles {
  std::vector<std::string> paths;
  // Runs at normal program exit, because the one instance is a function-local static in WriteFile.
  ~WrittenFiles() {
    for (const std::string& path : paths) std::remove(path.c_str());
  }
};

// Writes `text` (bytes as given) to a fresh file and returns its path.
std::string WriteFile(const std::string& text) {
  // The number of paths so far numbers the next file, so each call in a process gets its own name;
  // the process id keeps test programs running side by side apart.
  static WrittenFiles written;
  std::string path = ::testing::TempDir() + "defs_" + std::to_string(getpid()) + "_" +
                     std::to_string(written.paths.size()) + ".dat";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out. Binary mode keeps CR LF and bare LF as the test wrote
  // them.
  std::ofstream(path, std::ios::binary) << text;
  written.paths.push_back(path);
  return path;
}

// Holds everything one load needs and produces, so each test or table row starts from empty
// definitions and an empty log. The result starts at -1, which is neither the 0 of a load that
// succeeded nor the 1 of a refused one.
struct Loaded {
  testing::SystemHost host;
  Definitions defs;
  MessageLog log;
  std::string path;
  int result = -1;
};

// Loads a definitions file made of a title, a free line and `body`.
void Load(Loaded& l, const std::string& body, bool trace = false) {
  l.path = WriteFile("Title\nFree\n" + body);
  l.result = LoadDefinitions(l.host, l.defs, l.log, trace, l.path);
}

// Returns the text of each reported error followed by a bar, in log order. An error is a position
// line and then a line starting with a tab, so "\r\nERROR at line : 3\r\n\tBad x\r\n" gives "Bad
// x|". Use it on untraced logs only: trace lines start with tabs too and would be taken for
// errors.
std::string Errors(const Loaded& l) {
  std::string out;
  size_t at = 0;
  while ((at = l.log.text.find("\r\n\t", at)) != std::string::npos) {
    size_t end = l.log.text.find("\r\n", at + 3);
    out += l.log.text.substr(at + 3, end - at - 3) + "|";
    // Continues at the line end itself, not after it, since that same CR LF may introduce the next
    // tabbed line.
    at = end;
  }
  return out;
}

// One file with a good and a bad line of each kind. The empty lines at 5 and 10 close a block and
// pass silently; the one at 11 stands outside any block and is logged.
const char kSmallFile[] =
    "  Test definitions\r\n"
    "Second line\r\n"
    "<Colour>\r\n"
    "red -> 1\r\n"
    "blue - 2\r\n"
    "  -note\r\n"
    "\r\n"
    "Show, <String>, <Colour>\r\n"
    "-> Show(#1, #2)\r\n"
    "-x bad\r\n"
    "stray text\r\n"
    "\r\n"
    "\r\n"
    "Hide, <Nothing>\r\n";

TEST(DefinitionsLog, WholeLogOfSmallFile) {
  Loaded l;
  l.path = WriteFile(kSmallFile);
  // Bad lines are reported but do not fail the load, so the result is 0 in spite of four errors.
  ASSERT_EQ(LoadDefinitions(l.host, l.defs, l.log, false, l.path), 0);
  // The first two lines are not counted: "blue - 2", the fifth line, is line 3.
  EXPECT_EQ(l.log.text,
            "          Test definitions\r\n"
            "Second line\r\n"
            "\r\nERROR at line : 3\r\n\tBad Builtin definition blue - 2\r\n"
            "\r\nERROR at line : 4\r\n\tBad Builtin ref to  Colour\r\n"
            "\r\nERROR at line : 8\r\n\tBad Statemement definition -x bad\r\n"
            "TO BE CHECKED : stray text\r\n"
            "0011: Empty line ignored\r\n"
            "\r\nERROR at line : 12\r\n\tInvalid Parameter definition Nothing\r\n"
            "Successfull reading of config File : " +
                l.path + "\r\n");
  // The file has 14 lines, less the two uncounted ones at the top.
  EXPECT_EQ(l.log.lineNumber, 12);
  // The title is stored without the two blanks it has in the file.
  EXPECT_EQ(l.defs.definitionsTitle, "Test definitions");
}

TEST(DefinitionsLog, TracesWithSwitchI) {
  Loaded l;
  l.path = WriteFile(kSmallFile);
  // Same file and same errors as above, now with the trace on. A line of a block is echoed before
  // the error it causes, so the log shows the offending text first; stray text and the ignored
  // empty line are logged as without the trace.
  ASSERT_EQ(LoadDefinitions(l.host, l.defs, l.log, true, l.path), 0);
  EXPECT_EQ(l.log.text,
            "          Test definitions\r\n"
            "Second line\r\n"
            "Internal definition of : Colour\r\n"
            "\t\t=red -> 1\r\n"
            "\t\t=blue - 2\r\n"
            "\r\nERROR at line : 3\r\n\tBad Builtin definition blue - 2\r\n"
            "\t\t  -note\r\n"
            "\r\nERROR at line : 4\r\n\tBad Builtin ref to  Colour\r\n"
            "Conversion of : Show, <String>, <Colour>\r\n"
            "\t\t-> Show(#1, #2)\r\n"
            "\t\t-x bad\r\n"
            "\r\nERROR at line : 8\r\n\tBad Statemement definition -x bad\r\n"
            "TO BE CHECKED : stray text\r\n"
            "0011: Empty line ignored\r\n"
            "Conversion of : Hide, <Nothing>\r\n"
            "\r\nERROR at line : 12\r\n\tInvalid Parameter definition Nothing\r\n"
            "Successfull reading of config File : " +
                l.path + "\r\n");
}

// A read that fails partway refuses the file: the definitions before it
// would pass for all of them.
TEST(DefinitionsLoad, FailedReadIsRefused) {
  const std::string path = WriteFile("Title\nFree\n" + std::string(200000, ';') + "\n");
  auto plan = std::make_shared<testing::FaultPlan>();
  // The plan is given the bare file name, so the folder is cut off the path.
  plan->failRead = path.substr(path.find_last_of('/') + 1);
  // The file is 11 + 200,000 + 1 = 200,012 bytes long, so the failure at 70,000 falls well after a
  // successful open and well before the end.
  plan->failReadAfter = 70000;
  auto host = testing::CreateFaultHost(plan);
  Loaded l;
  EXPECT_EQ(LoadDefinitions(*host, l.defs, l.log, false, path), 1);
  EXPECT_NE(l.log.text.find("Cannot read config file :  " + path + " (Input/output error)\r\n"),
            std::string::npos)
      << l.log.text;
}

TEST(DefinitionsLoad, MissingFileIsRefused) {
  Loaded l;
  std::string path = ::testing::TempDir() + "no_such_definitions.dat";
  EXPECT_EQ(LoadDefinitions(l.host, l.defs, l.log, false, path), 1);
  EXPECT_EQ(l.log.text, "\r\nERROR at line : 0\r\n\tCannot open config file :  " + path + "\r\n");
  // Not even the built-in types are present after a failed open, whereas an empty file does get
  // them.
  EXPECT_TRUE(l.defs.parameterTypes.empty());
}

// A file without definitions is valid: the load succeeds and leaves just the built-in types. Each
// one's index must equal its place in the table, as type values are looked up by that index.
TEST(DefinitionsLoad, TitleOnlyAndEmptyFiles) {
  for (const char* text : {"Just a title\n", ""}) {
    Loaded l;
    ASSERT_EQ(LoadDefinitions(l.host, l.defs, l.log, false, WriteFile(text)), 0);
    ASSERT_EQ(l.defs.parameterTypes.size(), kBuiltinTypeCount);
    for (uint32_t i = 0; i < kBuiltinTypeCount; ++i) {
      EXPECT_EQ(l.defs.parameterTypes[i].name, kBuiltinTypeNames[i]);
      EXPECT_EQ(l.defs.parameterTypes[i].index, i);
    }
    EXPECT_TRUE(l.defs.statementDefs.empty());
    EXPECT_EQ(FindStatementDef(l.defs, "Anything"), nullptr);
    EXPECT_EQ(SelectStatement(l.defs, "Anything, x", 0), nullptr);
    EXPECT_EQ(l.log.text.find("ERROR"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The padded title line is logged even when the file is empty.
    EXPECT_EQ(l.log.text.rfind("          ", 0), 0u);
  }
}

// AddStatementDef splits a token such as "Name#1abc?" into the name, the number of the parameter
// to look at and the value to compare. A leading # belongs to the name, question marks directly
// after the splitting # are skipped, and the value runs to the next question mark, so
// "Name#1a?dropped?" gives "a". The character for the number is taken as its distance from '0'
// without a digit check: 'a' gives 97 - 48 = 49.
TEST(DefinitionsLoad, DiscriminatorSplit) {
  struct Case {
    const char* token;
    const char* name;
    int parameter;
    // Without a value there is no discriminator at all, which differs from one whose value is the
    // empty string, as in "Name#3?".
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"Name#1abc?", "Name", 1, "abc"},
      {"Name#3?", "Name", 3, ""},
      {"#Start#2x?", "#Start", 2, "x"},
      {"Name#??1x?", "Name", 1, "x"},
      {"Name#1a?dropped?", "Name", 1, "a"},
      {"Name#1a#b?", "Name", 1, "a#b"},
      {"Name#a?", "Name", 'a' - '0', ""},
      {"Name#1abc", "Name#1abc", 0, std::nullopt},
      {"#StartCode", "#StartCode", 0, std::nullopt},
      // Nothing to split off: the token stays the name.
      {"Name?", "Name?", 0, std::nullopt},
      {"Name#?", "Name#?", 0, std::nullopt},
      {"Name#??", "Name#??", 0, std::nullopt},
      {"##?", "##?", 0, std::nullopt},
      {"?", "?", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new table for each case, because many cases share a name and the lookup by name would
    // return the earliest one.
    Definitions defs;
    StatementDef& def = AddStatementDef(defs, c.token);
    EXPECT_EQ(def.name, c.name) << c.token;
    EXPECT_EQ(def.discriminatorParameter, c.parameter) << c.token;
    EXPECT_EQ(def.discriminatorValue, c.value) << c.token;
    EXPECT_EQ(FindStatementDef(defs, c.name), &def) << c.token;
  }
}

TEST(DefinitionsLoad, UnusableDiscriminatorIsReported) {
  Loaded l;
  Load(l, "Name#?, <String>\n-> x\n\nName?\n");
  // The error does not drop the definition: it stays in the table under its whole token, with the
  // parameters that followed it.
  EXPECT_EQ(Errors(l), "Bad discriminator definition Name#?|Bad discriminator definition Name?|");
  ASSERT_EQ(l.defs.statementDefs.size(), 2u);
  EXPECT_EQ(l.defs.statementDefs[0].name, "Name#?");
  EXPECT_EQ(l.defs.statementDefs[0].parameters.size(), 1u);
  // A plain "Name" line finds neither.
  EXPECT_EQ(SelectStatement(l.defs, "Name, x", 0), nullptr);
}

// Type names are trimmed and matched without regard to case, so "< string >" gives String. The
// list ends at the first thing that does not fit: an unknown type, a tab after the comma or other
// text, and the types after that point are not taken. Before the comma, a blank leaves the list
// empty but tabs do not.
TEST(DefinitionsLoad, ParameterLists) {
  struct Case {
    const char* line;
    std::vector<std::string> types;
    const char* errors;
  };
  const Case cases[] = {
      {"Name ,<String>", {}, ""},
      {"Name <String>", {"String"}, ""},
      {"Name,<String><Value>", {"String", "Value"}, ""},
      {"Name, < string > , <VALUE>", {"String", "Value"}, ""},
      {"Name, <String>, <Nothing>, <Value>", {"String"}, "Invalid Parameter definition Nothing|"},
      {"Name,<String>,\t<Value>", {"String"}, ""},
      {"Name,<String> then text <Value>", {"String"}, ""},
      {"Name,<Own>,<EOLValue>", {"Own", "EOLValue"}, ""},
      {"Name\t\t, <Own>", {"Own"}, ""},
      {"Name", {}, ""},
  };
  for (const Case& c : cases) {
    Loaded l;
    // The file's own type comes first, so that the statement line can refer to it.
    Load(l, std::string("<Own>\nx -> y\n\n") + c.line + "\n");
    ASSERT_EQ(l.defs.statementDefs.size(), 1u) << c.line;
    const StatementDef& def = l.defs.statementDefs[0];
    EXPECT_EQ(def.name, "Name") << c.line;
    std::vector<std::string> got;
    for (const ParameterType* t : def.parameters) got.push_back(t->name);
    EXPECT_EQ(got, c.types) << c.line;
    EXPECT_EQ(Errors(l), c.errors) << c.line;
  }
}

// The line is split at its first dash, so a key cannot contain one: "a-b -> c" gives the key "a"
// and the value "b -> c". A line without the > after the dash is reported yet still stored. Spaces
// before the value are dropped, but a tab directly after the arrow is kept.
TEST(DefinitionsLoad, MappingLines) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
    bool error;
  };
  const Case cases[] = {
      {"abc -> xyz", "abc", "xyz", false},
      {"abc->xyz", "abc", "xyz", false},
      {"  a b\t - \t>   x  y", "a b", "x  y", false},
      {"abc ->", "abc", "", false},
      {"abc ->\tx", "abc", "\tx", false},
      {"abc - x", "abc", "x", true},
      {"abc -", "abc", "", true},
      {"abc", "abc", "", true},
      {"a-b -> c", "a", "b -> c", true},
  };
  for (const Case& c : cases) {
    Loaded l;
    Load(l, std::string("<Own>\n") + c.line + "\n");
    // Types from the file are appended after the built-in ones, so the last entry is the block
    // just loaded.
    const ParameterType& own = l.defs.parameterTypes.back();
    ASSERT_EQ(own.mappings.size(), 1u) << c.line;
    EXPECT_EQ(own.mappings[0].key, c.key) << c.line;
    EXPECT_EQ(own.mappings[0].value, c.value) << c.line;
    EXPECT_EQ(Errors(l), c.error ? "Bad Builtin definition " + std::string(c.line) + "|" : "")
        << c.line;
  }
}

// Each block adds an entry of its own, even if its name is already taken; nothing is merged.
// Lookup by name returns the first match, so later blocks of the same name can be reached only by
// index.
TEST(DefinitionsLoad, MappingLookupFirstMatchAndBlocksNamedLikeOthers) {
  Loaded l;
  Load(l,
       "<Mode>\nOn -> 1\non -> 2\nOff -> 0\n\n"
       "<Goto>\nfar -> jump\n\n"
       "<MODE>\nOn -> 9\n\n"
       "Set, <Mode>, <Goto>, <mode>\n");
  const Definitions& d = l.defs;
  ASSERT_EQ(d.parameterTypes.size(), kBuiltinTypeCount + 3);
  EXPECT_EQ(d.parameterTypes[18].name, "Mode");
  EXPECT_EQ(d.parameterTypes[19].index, 19u);
  EXPECT_EQ(d.parameterTypes[20].index, 20u);

  // Names find the first entry of that name: the built-in Goto, the first Mode.
  EXPECT_EQ(FindParameterType(d, "goto")->index, static_cast<uint32_t>(kGoto));
  EXPECT_EQ(FindParameterType(d, "mode")->index, 18u);
  const StatementDef& set = d.statementDefs[0];
  ASSERT_EQ(set.parameters.size(), 3u);
  EXPECT_EQ(set.parameters[0]->index, 18u);
  EXPECT_EQ(set.parameters[1]->index, static_cast<uint32_t>(kGoto));
  EXPECT_EQ(set.parameters[2]->index, 18u);

  // Both On and on are stored, and the earlier one answers for any spelling.
  EXPECT_EQ(MapTypeValue(d, 18, "ON"), "1");
  EXPECT_EQ(MapTypeValue(d, 18, "off"), "0");
  // No match gives an empty string, as does a built-in type without the key or an index past the
  // table. A mapping such as "abc ->" also has an empty value, so the result alone cannot tell
  // these apart.
  EXPECT_EQ(MapTypeValue(d, 18, "nothing"), "");
  EXPECT_EQ(MapTypeValue(d, kGoto, "far"), "");
  EXPECT_EQ(MapTypeValue(d, 19, "far"), "jump");  // stored, but no name reaches it
  EXPECT_EQ(MapTypeValue(d, 20, "on"), "9");
  EXPECT_EQ(MapTypeValue(d, 999, "on"), "");
  EXPECT_EQ(d.parameterTypes[18].mappings.size(), 3u);
}

// In a block named like a built-in type, in any case, a line starting with a dash is accepted as a
// note. In other blocks it is reported, with or without blanks before it, and adds no mapping.
TEST(DefinitionsLoad, BuiltinNotes) {
  Loaded l;
  Load(l, "<goto>\n- builtin\n\n<Mine>\n-a\n  -b\n");
  EXPECT_EQ(Errors(l), "Bad Builtin ref to  Mine|Bad Builtin ref to  Mine|");
  EXPECT_TRUE(l.defs.parameterTypes.back().mappings.empty());
}

// The percent sign is removed from the key, and the line counts twice: as a mapping of its block
// and as a variable definition. The refused name shows that the two are independent, with three
// mappings but only two variables.
TEST(DefinitionsLoad, PercentKeysDefineVariables) {
  Loaded l;
  Load(l, "<Vars>\n%abc -> $xyz\n%Macro -> @Now()\n%a b -> refused\n");
  const ParameterType& vars = l.defs.parameterTypes.back();
  ASSERT_EQ(vars.mappings.size(), 3u);
  EXPECT_EQ(vars.mappings[0].key, "abc");
  EXPECT_EQ(vars.mappings[1].key, "Macro");
  // A name the variable table refuses keeps its mapping and is reported.
  EXPECT_EQ(vars.mappings[2].key, "a b");
  EXPECT_EQ(Errors(l), "Invalid Variable definition a b|");

  // Loading only records the variables; a conversion creates them.
  ASSERT_EQ(l.defs.variableDefinitions.size(), 2u);
  EXPECT_EQ(l.defs.variableDefinitions[0].name, "abc");
  EXPECT_EQ(l.defs.variableDefinitions[0].value, "$xyz");
  EXPECT_EQ(l.defs.variableDefinitions[1].name, "Macro");
  EXPECT_EQ(l.defs.variableDefinitions[1].value, "@Now()");

  testing::SystemHost host;
  Context ctx(host, l.defs);
  // Creates the entries from the recorded pairs. The value decides the kind here: "@Now()" becomes
  // a macro, while "$xyz" stays plain text.
  AddDefinedVariables(ctx);
  VariableTable& table = ctx.symbols.variables;
  const VariableEntry* abc = FindVariable(table, "abc");
  ASSERT_NE(abc, nullptr);
  EXPECT_EQ(abc->kind, VariableKind::kPlain);
  EXPECT_EQ(abc->text, "$xyz");
  const VariableEntry* macro = FindVariable(table, "macro");
  ASSERT_NE(macro, nullptr);
  EXPECT_EQ(macro->kind, VariableKind::kMacro);
  EXPECT_EQ(macro->text, "@Now()");
  EXPECT_EQ(FindVariable(table, "a b"), nullptr);
}

// Names differing only in case are one variable, and the later value replaces the earlier. This is
// the reverse of mappings, where the first match wins.
TEST(DefinitionsLoad, PercentKeyUpdatesExistingVariable) {
  Loaded l;
  Load(l, "<Vars>\n%abc -> first\n%ABC -> $second\n");
  testing::SystemHost host;
  Context ctx(host, l.defs);
  AddDefinedVariables(ctx);
  auto& variables = ctx.symbols.variables;
  ASSERT_EQ(variables.entries.size(), 1u);
  EXPECT_EQ(variables.entries[0].kind, VariableKind::kPlain);
  EXPECT_EQ(variables.entries[0].text, "$second");
}

// Unlike in a mapping, just one blank after the arrow is dropped, so "->   x" keeps two as
// indentation. A line with a dash but no arrow is reported and still adds a template, which is why
// seven lines give seven entries and two errors.
TEST(DefinitionsLoad, TemplateLines) {
  Loaded l;
  Load(l,
       "Name\n"
       "->   x\n"
       "-> y\n"
       "->z\n"
       "  ->\t#1\n"
       "-x y\n"
       "-\n"
       "->\n");
  const StatementDef& def = l.defs.statementDefs[0];
  std::vector<std::string> got;
  for (const TemplateLine& t : def.templates) got.push_back(t.text);
  EXPECT_EQ(got, (std::vector<std::string>{"  x", "y", "z", "\t#1", "y", "", ""}));
  EXPECT_EQ(Errors(l), "Bad Statemement definition -x y|Bad Statemement definition -|");
}

// Only an empty line ends a block. Until then "<Two>" is read as a faulty mapping of One, and
// "<Three>" and "Other" are stray text in the statement block, so neither opens a block of its
// own.
TEST(DefinitionsLoad, HeaderWithoutEmptyLineBeforeIt) {
  Loaded l;
  Load(l, "<One>\na -> 1\n<Two>\n\nName, <One>\n-> x\n<Three>\nOther\n");
  const Definitions& d = l.defs;
  EXPECT_EQ(d.parameterTypes.size(), kBuiltinTypeCount + 1);
  ASSERT_EQ(d.parameterTypes.back().mappings.size(), 2u);
  EXPECT_EQ(d.parameterTypes.back().mappings[1].key, "<Two>");
  EXPECT_EQ(d.statementDefs.size(), 1u);
  EXPECT_EQ(Errors(l), "Bad Builtin definition <Two>|");
  EXPECT_NE(l.log.text.find("TO BE CHECKED : <Three>\r\n"), std::string::npos);
  EXPECT_NE(l.log.text.find("TO BE CHECKED : Other\r\n"), std::string::npos);
}

TEST(DefinitionsLoad, LastEntriesAreFoundAndDuplicatesKeepFileOrder) {
  Loaded l;
  // The last line has no line end, which checks that its definition is stored all the same.
  Load(l, "First\n-> 1\n\nLast\n-> a\n\nlast\n-> b\n\n<Late>\nk -> v\n\nUse, <Late>");
  const Definitions& d = l.defs;
  ASSERT_EQ(d.statementDefs.size(), 4u);
  // Both Last and last are kept as entries 1 and 2; the lookup ignores case and returns the
  // earlier.
  EXPECT_EQ(FindStatementDef(d, "LAST"), &d.statementDefs[1]);
  EXPECT_EQ(FindStatementDef(d, "use"), &d.statementDefs[3]);
  ASSERT_EQ(d.statementDefs[3].parameters.size(), 1u);
  EXPECT_EQ(d.statementDefs[3].parameters[0]->name, "Late");
  EXPECT_EQ(FindStatementDef(d, "Missing"), nullptr);
}

TEST(DefinitionsLoad, LongNamesAreKeptWhole) {
  std::string longName(100, 'N');
  std::string longType(90, 'T');
  Loaded l;
  Load(l, "<" + longType + ">\n" + std::string(80, 'k') + " -> v\n\n" + longName + "#1x?, <" +
              longType + ">\n-> y\n");
  const Definitions& d = l.defs;
  EXPECT_EQ(Errors(l), "");
  ASSERT_NE(FindParameterType(d, longType), nullptr);
  EXPECT_EQ(MapTypeValue(d, 18, std::string(80, 'K')), "v");
  const StatementDef* def = FindStatementDef(d, longName);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->parameters.size(), 1u);
  // The discriminator asks for "x" in parameter 1, which this line supplies.
  EXPECT_EQ(SelectStatement(d, longName + ", x", 0), def);
  // A name cut at any length would find it; a whole name must not.
  EXPECT_EQ(FindStatementDef(d, std::string(67, 'N')), nullptr);
}

TEST(DefinitionsLoad, OverlongLineArrivesInPieces) {
  // 3 + 1,019 characters fill the first piece; the 481 after it are the
  // next line of the block.
  std::string text = "-> " + std::string(1019, 'a') + std::string(481, 'b');
  Loaded l;
  Load(l, "Name\n" + text + "\n-> end\n\nAfter\n-> z\n");
  const Definitions& d = l.defs;
  ASSERT_EQ(d.statementDefs.size(), 2u);
  const StatementDef& def = d.statementDefs[0];
  // The second piece does not start with a dash, so it is logged as stray text instead of becoming
  // a template. The block stays open, and "-> end" still joins it.
  ASSERT_EQ(def.templates.size(), 2u);
  EXPECT_EQ(def.templates[0].text, std::string(1019, 'a'));
  EXPECT_EQ(def.templates[1].text, "end");
  EXPECT_NE(l.log.text.find("TO BE CHECKED : " + std::string(481, 'b') + "\r\n"),
            std::string::npos);
  // Six lines follow the two uncounted ones, and the split one counts twice.
  EXPECT_EQ(l.log.lineNumber, 7);
}

}  // namespace
}  // namespace yarshift
