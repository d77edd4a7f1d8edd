// The example corpus: every examples/<name>.yar is converted in the default
// two-phase mode, with /R, in a fresh copy of the folder and with the shipped
// definitions file beside the program. The .ya3 and the .ini written are
// compared byte for byte with the files checked in beside the script, and the
// .ya3 must pass the structure checker, calling only functions that it
// defines or that docs/language.md lists as version-3 functions.
//
// A script that exists to show the warnings and errors of label structuring
// says so with lines "; expect: <text>" at its top: each such text must
// appear in the message log of one of the two phases; when one of them is an
// error, the structure check is skipped.
//
// The script's own .ini is left out of the copy, so that each run is a first
// conversion; the .ini files of the other scripts are there for includes.
//
// YARSHIFT_UPDATE_EXPECTED=1 writes the outputs beside the scripts for review
// instead of comparing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "convert/structure_check.h"
#include "e2e_support.h"
#include "model/context.h"
#include "platform/platform.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;

fs::path Examples() { return fs::path(YARSHIFT_SOURCE_DIR) / "examples"; }

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(Examples(), error)) {
    if (entry.path().extension() == ".yar") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// The texts of the "; expect: " lines of a script.
std::vector<std::string> ExpectedMessages(const std::string& script) {
  const std::string mark = "; expect: ";
  std::vector<std::string> texts;
  for (const std::string& line : Lines(script)) {
    if (line.rfind(mark, 0) == 0) texts.push_back(line.substr(mark.size()));
  }
  return texts;
}

// The version-3 functions of the language: the first cells of the rows of
// the "## Version-3 functions" section of docs/language.md, such as
// `StrLen(text)`, without their parameter lists.
std::set<std::string> KnownFunctions() {
  std::string doc;
  EXPECT_TRUE(testing::ReadFileBytes(
      (fs::path(YARSHIFT_SOURCE_DIR) / "docs" / "language.md").string(), doc));
  std::set<std::string> names;
  bool inSection = false;
  for (const std::string& line : Lines(doc)) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Version-3 functions";
    if (!inSection || line.rfind("| `", 0) != 0) continue;
    size_t end = line.find_first_of("(`", 3);
    std::string name = line.substr(3, end - 3);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.insert(name);
  }
  return names;
}

// The functions that the scripts named by the output's #include lines
// define, from their checked-in outputs.
void AddIncludedFunctions(const std::string& output, std::set<std::string>& known) {
  const std::string mark = "#include '";
  for (const std::string& line : Lines(output)) {
    size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    std::string file = line.substr(at + mark.size());
    file = file.substr(0, file.find('\''));
    std::string included;
    fs::path path = Examples() / fs::path(file).stem();
    ASSERT_TRUE(testing::ReadFileBytes(path.string() + ".ya3", included)) << file;
    for (const std::string& code : Lines(included)) {
      if (code.rfind("Func ", 0) != 0) continue;
      size_t end = code.find_first_of(" (", 5);
      std::string name = code.substr(5, end - 5);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      known.insert(name);
    }
  }
}

// The line of the shipped definitions' epilogue marker, before the support
// functions; 0 when the output has none.
int EpilogueLine(const std::string& output) {
  std::vector<std::string> lines = Lines(output);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "; ==== Support functions added by the conversion ====") return int(i) + 1;
  }
  return 0;
}

TEST(Examples, CorpusIsThere) {
  // A dozen scripts at least, together using every statement (checked by
  // the coverage test below), each of the size of a script people write.
  EXPECT_GE(ExampleNames().size(), 12u);
  for (const std::string& name : ExampleNames()) {
    std::string script;
    ASSERT_TRUE(testing::ReadFileBytes((Examples() / (name + ".yar")).string(), script));
    size_t lines = Lines(script).size();
    EXPECT_GE(lines, 50u) << name;
    EXPECT_LE(lines, 400u) << name;
  }
}

// The conversion reads from the environment the names that the converting
// process's environment holds; params_env.yar asks to be converted with
// DEPLOY_LOG set, so that its output shows an environment variable.
void SetConversionEnvironment() {
#ifdef _WIN32
  _putenv_s("DEPLOY_LOG", "deploy.log");
#else
  setenv("DEPLOY_LOG", "deploy.log", 1);
#endif
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, ConvertsAsCheckedIn) {
  const std::string name = GetParam();
  testing::TempFolder work;
  ASSERT_FALSE(work.path().empty());
  for (const fs::directory_entry& entry : fs::directory_iterator(Examples())) {
    const fs::path& path = entry.path();
    bool input = path.extension() == ".yar" || (path.extension() == ".ini" && path.stem() != name);
    if (input) fs::copy_file(path, fs::path(work.path()) / path.filename());
  }
  fs::copy_file(fs::path(YARSHIFT_SOURCE_DIR) / "data" / "Yarshift.dat",
                fs::path(work.path()) / "Yarshift.dat");

  const fs::path previous = fs::current_path();
  fs::current_path(work.path());
  std::unique_ptr<Host> host = CreateHost();
  testing::InProcessShell shell(*host, fs::current_path().string());
  SetConversionEnvironment();
  Context ctx(*host);
  const ExitStatus status = RunProgram(ctx, shell, name + ".yar /R /Q");
  fs::current_path(previous);
  ASSERT_NE(status, ExitStatus::kFailed) << ctx.log.text;

  const bool update = std::getenv("YARSHIFT_UPDATE_EXPECTED") != nullptr &&
                      std::string(std::getenv("YARSHIFT_UPDATE_EXPECTED")) == "1";
  std::string output;
  for (const char* extension : {".ya3", ".ini"}) {
    std::string actual;
    ASSERT_TRUE(testing::ReadFileBytes(work.path() + "/" + name + extension, actual))
        << name << extension << " was not written";
    if (extension == std::string(".ya3")) output = actual;
    const std::string checkedIn = (Examples() / (name + extension)).string();
    if (update) {
      testing::WriteFileBytes(checkedIn, actual);
      continue;
    }
    std::string expected;
    ASSERT_TRUE(testing::ReadFileBytes(checkedIn, expected)) << checkedIn << " is missing";
    EXPECT_EQ(actual, expected) << name << extension << " differs from the checked-in file";
  }
  EXPECT_FALSE(fs::exists(fs::path(work.path()) / (name + ".in_")));

  std::string script;
  ASSERT_TRUE(testing::ReadFileBytes((Examples() / (name + ".yar")).string(), script));
  // Label structuring warns in the first phase about what the second one
  // then writes right, so both logs count.
  const std::string logs = shell.childLog + ctx.log.text;
  std::vector<std::string> messages = ExpectedMessages(script);
  for (const std::string& message : messages) {
    EXPECT_NE(logs.find(message), std::string::npos) << "the logs lack \"" << message << "\":\n"
                                                     << logs;
  }
  bool errorsExpected = false;
  for (const std::string& message : messages) {
    errorsExpected = errorsExpected || message.find("ERROR") != std::string::npos;
  }
  if (messages.empty()) {
    EXPECT_EQ(ctx.log.text.find("ERROR"), std::string::npos) << ctx.log.text;
    // Nothing to check in the output of a script that expects no message.
    EXPECT_EQ(status, ExitStatus::kConverted) << ctx.log.text;
  }
  if (!errorsExpected) {
    std::set<std::string> known = KnownFunctions();
    AddIncludedFunctions(output, known);
    StructureCheckOptions options;
    options.errorLines = true;
    options.knownFunctions = &known;
    options.epilogueLine = EpilogueLine(output);
    EXPECT_EQ(DescribeProblems(CheckStructure(output, options)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Example, ::testing::ValuesIn(ExampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string id = info.param;
                           for (char& c : id) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return id;
                         });

// Together the examples use every statement of the shipped file.
TEST(Examples, UseEveryStatement) {
  testing::SystemHost host;
  Context ctx(host);
  ASSERT_EQ(LoadContextDefinitions(ctx, std::string(YARSHIFT_SOURCE_DIR) + "/data/Yarshift.dat"),
            0);
  std::set<const StatementDef*> used;
  for (const std::string& name : ExampleNames()) {
    std::string script;
    ASSERT_TRUE(testing::ReadFileBytes((Examples() / (name + ".yar")).string(), script));
    for (const std::string& line : Lines(script)) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] == ';') continue;
      if (const StatementDef* def = SelectStatement(ctx.definitions, line, int(start))) {
        used.insert(def);
      }
    }
  }
  for (const StatementDef& def : ctx.definitions.statementDefs) {
    if (def.name[0] == '#') continue;
    std::string form = def.name;
    if (def.discriminatorParameter > 0) {
      form += " (argument " + std::to_string(def.discriminatorParameter) + " = \"" +
              def.discriminatorValue.value_or("") + "\")";
    }
    EXPECT_TRUE(used.count(&def)) << "no example uses " << form;
  }
}

}  // namespace
}  // namespace yarshift
