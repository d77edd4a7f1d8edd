/*
 * Checks how a script's reference file, a text of bracketed sections that passes labels,
 * ERRORLEVEL lines, loop exits and variables from one conversion to the next, is read, judged,
 * written and deleted. The fixture gives a test an empty temporary folder, a host that resolves
 * relative names inside it, and a context whose output stays in memory. Reading tests put a file
 * there, run the reader and look at the context's symbol tables, state, output and log; writing
 * tests fill the tables and compare the file's bytes. Tables build up within one context, so a
 * test that needs a clean start replaces ctx_, while the files in the folder stay.
 */
#include "reference/reference.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/context.h"
#include "model/symbols.h"
#include "support/forwarding_host.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

// The reference file written and put in place, as a conversion does once
// its output is.
void WriteAndCommit(Context& ctx, std::string_view path) {
  WriteReferenceFile(ctx, path);
  CommitReferenceFile(ctx);
}

namespace fs = std::filesystem;

// The system's Host with a fixed current directory.
class FakeHost : public testing::SystemHost {
 public:
  explicit FakeHost(std::string cwd) : cwd_(std::move(cwd)) {}
  // Absolute paths pass through and relative ones get the folder in front, so "script.ini" becomes
  // "<cwd>/script.ini". Nothing is normalized, so "." and ".." stay in the result. This keeps the
  // tests inside their folder without changing the directory of the process.
  std::string FullPath(std::string_view path) override {
    if (!path.empty() && path[0] == '/') return std::string(path);
    return cwd_ + "/" + std::string(path);
  }

 private:
  std::string cwd_;
};

// Drops a return only when a line feed follows directly, so "a\r\nb\rc" becomes "a\nb\rc". A
// return at the very end of the text is kept, as the bounds check fails there.
std::string Unix(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

class ReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder of the environment (TMPDIR), not always /tmp.
    std::string pattern = (std::filesystem::temp_directory_path() / "yarshift_ref_XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so dir_ can be set only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    host_ = std::make_unique<FakeHost>(dir_);
    ctx_ = NewContext();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Makes a context with empty tables and a memory output on the shared host. The phase decides
  // which reference file is read, written or deleted. The caller stores the result in ctx_, which
  // drops the former context but not the files it wrote; that is how a second run reading the
  // first one's file is played through.
  std::unique_ptr<Context> NewContext(Phase phase = Phase::kSingle) {
    auto ctx = std::make_unique<Context>(*host_);
    ctx->options.phase = phase;
    ctx->sourcePath = "script.yar";
    ctx->output.OpenMemory();
    return ctx;
  }

  std::string PathOf(const std::string& name) { return dir_ + "/" + name; }
  // Replaces a file of the same name. The stream is a temporary, closed at the end of the
  // statement, so the whole text is in the file before the code under test opens it.
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }
  // A missing file gives an empty string, just as an empty one does; use Exists where the
  // difference matters.
  std::string FileText(const std::string& name) {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) { return fs::exists(PathOf(name)); }

  // Writes the text and reads it into the current ctx_, on top of whatever that context holds
  // already. In these tests the result is true only when the script's own [Global] section was
  // read through, not whenever something was read: "[Func]\nA" gives false although label A is
  // known afterwards. The default file name fits a phase that reads the .ini file; it does not
  // follow the phase of ctx_.
  bool Read(const std::string& text, ReadMode mode = kReadOwnScript,
            const char* file = "script.ini", const char* name = "script.yar") {
    WriteFile(file, text);
    return ReadReferenceFile(*ctx_, name, mode);
  }
  LabelEntry* Label(std::string_view name) { return FindLabel(ctx_->symbols.labels, name); }
  VariableEntry* Variable(std::string_view name) {
    return FindVariable(ctx_->symbols.variables, name);
  }
  // An unknown label gives kRoleNone too, so this cannot show that a label is missing; compare
  // Label with nullptr for that.
  Role RoleOf(std::string_view name) {
    LabelEntry* label = Label(name);
    return label ? label->role : kRoleNone;
  }
  std::string Output() { return Unix(ctx_->output.memory()); }

  std::string dir_;
  // Declared before ctx_, because the context is built on this host: members are destroyed in
  // reverse order, so the context goes first.
  std::unique_ptr<FakeHost> host_;
  std::unique_ptr<Context> ctx_;
};

TEST_F(ReferenceTest, OwnScriptReadsEverySection) {
  // The headers are spelled in mixed case and with blanks inside the brackets on purpose:
  // "[funcdo]" and "[ FUNCWHILE ]" must be recognized like the plain forms.
  EXPECT_TRUE(
      Read("[Func]\nSub1 ( $a, n) = $r\nPlain\n\n"
           "[funcdo]\nLooper\n\n"
           "[ FUNCWHILE ]\nSpin\n\n"
           "[While]\nTop\n\n"
           "[DoUntil]\nAgain\n Indented\n\n"
           "[ReturnError]\n10\n +30x\nabc\n\n"
           "[Global]\nCount\n\n"
           "[Environment]\nHOME\n"));
  EXPECT_EQ(RoleOf("Sub1"), kRoleListedFunction);
  EXPECT_EQ(RenderSignature(*ctx_, *Label("Sub1"), SignatureForm::ReferenceForm),
            "Sub1 ( $a, n) = $r");
  EXPECT_EQ(RoleOf("Plain"), kRoleListedFunction);
  EXPECT_EQ(RoleOf("Looper"), kRoleFunctionDo);
  EXPECT_EQ(RoleOf("Spin"), kRoleFunctionWhile);
  EXPECT_EQ(RoleOf("Top"), kRoleWhile);
  EXPECT_EQ(RoleOf("Again"), kRoleDoUntil);
  EXPECT_EQ(Label("Indented"), nullptr);  // leading blanks make no identifier

  const ConversionState& state = ctx_->state;
  // Each line of the section gives one number, read from its start: " +30x" gives 30, as blanks
  // and a sign are accepted and the rest is ignored, and "abc" gives 0 instead of being left out.
  EXPECT_EQ(state.errorLevel.returnErrorLines, (std::vector<int32_t>{10, 30, 0}));
  EXPECT_EQ(state.errorLevel.returnErrorCursor, 1);

  ASSERT_NE(Variable("Count"), nullptr);
  EXPECT_EQ(Variable("Count")->scope, VariableScope::kGlobal);
  ASSERT_NE(Variable("HOME"), nullptr);
  EXPECT_EQ(Variable("HOME")->scope, VariableScope::kEnvironment);
  EXPECT_EQ(Variable("HOME")->text, "EnvGet('HOME')");
  // Only Count is declared; the environment variable HOME becomes an EnvGet call where it is used
  // and needs no declaration.
  EXPECT_EQ(Output(), ";\t\tGlobal variables generation\nglobal $Count\n;\n\n");
  EXPECT_EQ(ctx_->log.text, "");
}

TEST_F(ReferenceTest, IncludedScriptContributesOnlyItsFunctions) {
  // The include names a directory, but its file is looked for beside the
  // script; the skipped [While] section's blank line ends the reading.
  WriteFile("lib.ini", "[Func]\nSub1 ( $a)\n\n[While]\nTop\n\n[Func]\nLater\n\n[ReturnError]\n5\n");
  ReadReferenceFile(*ctx_, "'sub/lib.YA3'", kReadIncluded);
  EXPECT_EQ(RoleOf("Sub1"), kRoleListedFunction);
  EXPECT_EQ(Label("Top"), nullptr);
  EXPECT_EQ(Label("Later"), nullptr);
  EXPECT_TRUE(ctx_->state.errorLevel.returnErrorLines.empty());

  // "[Global]" first: its lines are skipped and its blank line ends it all.
  WriteFile("other.ini", "[Global]\nCount\n\n[Func]\nSub2\n");
  EXPECT_FALSE(ReadReferenceFile(*ctx_, "other.YA3", kReadIncluded));
  EXPECT_EQ(Label("Sub2"), nullptr);
  EXPECT_EQ(Variable("Count"), nullptr);
  EXPECT_EQ(Output(), "");
}

TEST_F(ReferenceTest, BlankLinesAndUnknownSectionsEndTheReading) {
  struct Case {
    const char* text;
    bool labelRead;  // is label A known afterwards
  };
  // One blank line closes a section, and a second one where a header should come ends the reading.
  // In the second case the line of a blank and a tab counts as the first blank line, so the empty
  // line after it is the second and A is not reached. The last case has no line end after A, which
  // must still be read.
  const Case cases[] = {
      {"[Func]\nX\n\n\n[Func]\nA\n", false},  // second blank line ends it
      {"[Func]\nX\n \t\n\n[Func]\nA\n", false},
      {"[Other]\nx\n\n[Func]\nA\n", false},
      {"[Func]\nA\n\n[LoopExit]\n", true},
      {"[Func]\nX\n\n[Func]\nA\n", true},
      {"[FUNC]\nA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ctx_ = NewContext();
    // False for each case, those that read A included, because none of the texts has a [Global]
    // section.
    EXPECT_FALSE(Read(c.text));
    EXPECT_EQ(Label("A") != nullptr, c.labelRead);
  }
}

// A script's own settings file of the same name is neither read nor
// replaced: it is told by a header the reference format does not know, or
// by a line in no section.
TEST_F(ReferenceTest, FileOfTheScriptsOwnIsNeitherReadNorWritten) {
  // The fourth case matters most: a good [Global] section comes first and the stray line only
  // after it, yet Count must stay unknown. So the file has to be judged as a whole before any name
  // is taken from it. Extra blank lines, as in the case with "[ global ]", do not make a file
  // foreign.
  struct Case {
    const char* text;
    bool foreign;
  } cases[] = {
      {"[net]\nport=8080\n\n[Global]\nhost=srv01\n", true},
      {"[Global]\nhost=srv01\n[net]\nport=8080\n", true},  // a header inside a section
      {"port=8080\n[Global]\nCount\n", true},
      {"[Global]\nCount\n\nleft over\n", true},
      {"; settings\n[Global]\nCount\n", true},
      {"[Func]\nA\n\n[Global]\nCount\n\n[Environment]\nHOME\n", false},
      {"[ global ]\nCount\n\n\n\n[LoopExit]\n4\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    for (bool writeReference : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.text << writeReference);
      ctx_ = NewContext();
      ctx_->options.writeReference = writeReference;
      bool read = Read(c.text);
      // The test on *c.text takes out the empty file, which is not foreign but has no Count to
      // give.
      EXPECT_EQ(Variable("Count") != nullptr, !c.foreign && *c.text);
      EXPECT_EQ(Variable("host"), nullptr);
      if (c.foreign) {
        EXPECT_FALSE(read);
      }
      WriteAndCommit(*ctx_, "script.yar");
      // Compares two truths: the file is unchanged exactly when it is foreign or no writing was
      // asked for. A written file differs from each text here, because the writer ends its lines
      // with a return and a line feed.
      EXPECT_EQ(FileText("script.ini") == c.text, c.foreign || !writeReference);
      // Named once, as a warning only when a reference file was asked for.
      const std::string message =
          PathOf("script.ini") + " is not a reference file, neither read nor written";
      const std::string& log = ctx_->log.text;
      size_t first = log.find(message);
      EXPECT_EQ(first != std::string::npos, c.foreign) << log;
      if (first == std::string::npos) continue;
      // Both the reader and the writer turn the file down, but the message may appear just once.
      // Without writeReference it is still in the log, only not counted as a warning.
      EXPECT_EQ(log.find(message, first + 1), std::string::npos) << log;
      EXPECT_EQ(ctx_->log.warningCount, writeReference ? 1 : 0) << log;
    }
  }
}

TEST_F(ReferenceTest, GlobalSectionWritesDeclarations) {
  EXPECT_TRUE(Read("[Global]\nCount\narr[10]\nBuf[0]\na-b = a_b\nempty[]\nmat[ n ]\n"));
  // The text in brackets picks the note behind the declaration: 10 needs none, 0 and an empty
  // dimension must be set, and the name n, with its blanks trimmed, gets the note about __idx().
  // For "a-b = a_b" the name on the right is declared, while the table keeps a-b, the name the
  // script uses.
  EXPECT_EQ(Output(),
            ";\t\tGlobal variables generation\n"
            "global $Count\n"
            "global $arr[ 10 ]\n"
            "global $Buf[ 0 ]\t; dimension must be set\n"
            "global $a_b\n"
            "global $empty[  ]\t; dimension must be set\n"
            "global $mat[ n ]\t; dimension must be set according to __idx() implementation\n"
            ";\n\n");
  VariableEntry* arr = Variable("arr");
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(arr->kind, VariableKind::kArray);
  EXPECT_EQ(arr->scope, VariableScope::kGlobal);
  ASSERT_NE(arr->dimension, nullptr);
  EXPECT_EQ(*arr->dimension, "10");
  // The array itself stands for itself, as any variable does.
  EXPECT_EQ(arr->text, "$arr");
  // References made later in the conversion use what the file declared.
  EXPECT_EQ(FindOrAddVariable(*ctx_, "arr%i%", VariableKind::kUntyped, true)->text, "$arr[$i]");
  EXPECT_EQ(FindOrAddVariable(*ctx_, "a-b", VariableKind::kUntyped, true)->text, "$a_b");
  // An empty dimension still makes the name an array, so %i% becomes an index here as it does for
  // arr.
  EXPECT_EQ(FindOrAddVariable(*ctx_, "empty%i%", VariableKind::kUntyped, true)->text, "$empty[$i]");
  EXPECT_EQ(Variable("a-b")->scope, VariableScope::kGlobal);
}

TEST_F(ReferenceTest, EmptyGlobalSectionStillSuppliesTheDeclarations) {
  EXPECT_TRUE(Read("[Global]\n"));
  // The comment lines around the declarations depend on there being a declaration, so a bare
  // header prints nothing although the reading succeeds.
  EXPECT_EQ(Output(), "");
  // A substitute for a name met earlier takes that entry over.
  ctx_ = NewContext();
  // The signature has already put a into the variable table. A line with a substitute may take
  // over such an entry, while a plain line for a name already held is refused, as
  // InvalidGlobalLineEndsTheReading shows for p.
  EXPECT_TRUE(Read("[Func]\nF ( $a)\n\n[Global]\na = b\n"));
  EXPECT_EQ(Variable("a")->kind, VariableKind::kSubstituted);
  EXPECT_EQ(Variable("a")->text, "$b");
  EXPECT_EQ(Variable("a")->scope, VariableScope::kGlobal);
}

TEST_F(ReferenceTest, InvalidGlobalLineEndsTheReading) {
  struct Case {
    const char* text;
    const char* output;
    const char* log;
  };
  // What was declared before the bad line stays in the output, but the closing ";" and blank line
  // are missing, since the reading stops there. The log quotes the line as it stands in the file:
  // "  p" keeps its two leading blanks.
  const Case cases[] = {
      {"[Global]\nCount\nCount\nLater\n", ";\t\tGlobal variables generation\nglobal $Count\n",
       "\r\nERROR at line : 0\r\n\tInvalid Global definition :  Count\r\n"},
      // A signature parameter read earlier already holds the name.
      {"[Func]\nF ( $p)\n\n[Global]\n  p\n", "",
       "\r\nERROR at line : 0\r\n\tInvalid Global definition :    p\r\n"},
      {"[Global]\nx y[3]\n", "",
       "\r\nERROR at line : 0\r\n\tInvalid Global definition :  x y[3]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ctx_ = NewContext();
    EXPECT_FALSE(Read(c.text));
    EXPECT_EQ(Output(), c.output);
    EXPECT_EQ(ctx_->log.text, c.log);
    EXPECT_EQ(Variable("Later"), nullptr);
  }
}

TEST_F(ReferenceTest, MissingFileIsNoError) {
  EXPECT_FALSE(ReadReferenceFile(*ctx_, "script.yar", kReadOwnScript));
  EXPECT_EQ(ctx_->log.text, "");
  EXPECT_EQ(Output(), "");
}

TEST_F(ReferenceTest, ReadingPicksTheFileOfThePhase) {
  WriteFile("script.ini", "[Func]\nFromIni\n");
  WriteFile("script.in_", "[Func]\nFromPassed\n");
  WriteFile("lib.ini", "[Func]\nLibIni\n");
  WriteFile("lib.in_", "[Func]\nLibPassed\n");
  struct Case {
    Phase phase;
    const char* name;
    ReadMode mode;
    const char* label;
  };
  // Only the second phase, reading the script's own file, takes the .in_ file that phase one
  // passed on. An include is read from its .ini file even then, and the name may come in quotes,
  // with another extension or with none.
  const Case cases[] = {
      {Phase::kPhaseOne, "script.yar", kReadOwnScript, "FromIni"},
      {Phase::kSingle, "script.yar", kReadOwnScript, "FromIni"},
      {Phase::kTwoPhases, "script.yar", kReadOwnScript, "FromPassed"},
      {Phase::kTwoPhases, "\"lib.YA3\"", kReadIncluded, "LibIni"},
      {Phase::kPhaseOne, "lib", kReadIncluded, "LibIni"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ctx_ = NewContext(c.phase);
    ReadReferenceFile(*ctx_, c.name, c.mode);
    // Both kinds of file exist, so a single label shows that just one of them was read.
    EXPECT_EQ(ctx_->symbols.labels.entries.size(), 1u);
    EXPECT_NE(Label(c.label), nullptr);
  }
}

TEST_F(ReferenceTest, LongSectionLinesAreReadWhole) {
  // Longer than one line piece: the rest of the line must neither become a
  // line of its own nor end the section.
  std::string line = "Big (";
  for (int i = 1; i <= 300; ++i) line += (i > 1 ? ", $p" : " $p") + std::to_string(i);
  line += ")";
  // The line has 1997 characters. The check keeps the test meaningful if the loop is changed: the
  // line must stay longer than one piece of 1022 characters.
  ASSERT_GT(line.size(), 1500u);
  EXPECT_TRUE(Read("[Func]\n" + line + "\nNext\n\n[Global]\nCount\n"));
  ASSERT_NE(Label("Big"), nullptr);
  ASSERT_NE(Label("Big")->signature, nullptr);
  EXPECT_EQ(Label("Big")->signature->parameters.size(), 300u);
  EXPECT_NE(Label("Next"), nullptr);
  EXPECT_NE(Variable("Count"), nullptr);

  // A line that fills a piece exactly, its line end arriving alone.
  std::string exact = "Fill ( $" + std::string(1022 - 9, 'q') + ")";
  // "Fill ( $" has 8 characters, the name goes on with 1013 more, and ")" makes 1022. If the line
  // end that arrives alone were taken for a blank line, it would close [Func], the real blank line
  // would end the reading, and Count would be missing below.
  ASSERT_EQ(exact.size(), 1022u);
  ctx_ = NewContext();
  EXPECT_TRUE(Read("[Func]\n" + exact + "\n\n[Global]\nCount\n"));
  ASSERT_NE(Label("Fill"), nullptr);
  EXPECT_EQ(RenderSignature(*ctx_, *Label("Fill"), SignatureForm::ReferenceForm), exact);
  EXPECT_NE(Variable("Count"), nullptr);

  // A run of NULs without line end (a device, a damaged file) ends the text
  // as a blank line would, instead of growing one endless line.
  ctx_ = NewContext();
  EXPECT_FALSE(Read("[Func]\nA\n" + std::string(300000, '\0') + "\n[Func]\nB\n"));
  EXPECT_NE(Label("A"), nullptr);
  EXPECT_EQ(Label("B"), nullptr);
}

TEST_F(ReferenceTest, ReturnErrorListHasNoLimit) {
  std::string text = "[ReturnError]\n";
  for (int i = 1; i <= 1001; ++i) text += std::to_string(i) + "\n";
  text += "\n[Func]\nAfter\n";
  // The result is left unchecked: without a [Global] section it says nothing about the list.
  Read(text);
  ASSERT_EQ(ctx_->state.errorLevel.returnErrorLines.size(), 1001u);
  EXPECT_EQ(ctx_->state.errorLevel.returnErrorLines.back(), 1001);
  EXPECT_NE(Label("After"), nullptr);
  EXPECT_EQ(ctx_->log.text, "");

  ctx_->options.writeReference = true;
  WriteAndCommit(*ctx_, "script.yar");
  std::string written = FileText("script.ini");
  // The searched text runs from the last two numbers over the blank line to the next header, so it
  // shows that the list is written to its very end and closed properly.
  EXPECT_NE(written.find("1000\r\n1001\r\n\r\n[Global]"), std::string::npos);
}

// Labels, ERRORLEVEL lines and variables of every kind the writer knows.
void FillTables(Context& ctx) {
  // The entries cover roles that go into the file and roles that do not: Called, Level and IfEnd
  // are missing from kFullFile, so a writer that let one through would fail the comparison.
  auto label = [&](const char* name, Role role) {
    LabelEntry* entry = FindOrAddLabel(ctx, name, true);
    entry->role = role;
    return entry;
  };
  LabelEntry* sub = label("Sub1", kRoleListedFunction);
  std::string line = "Sub1 ( $a, n) = $r";
  // Parsing starts at the opening parenthesis, index 5 here. It also enters parameters such as $a
  // into the variable table, and these must not turn up under [Global].
  ParseSignature(ctx, *sub, line, static_cast<int>(line.find('(')));
  label("Called", kRoleCalledFunction);
  label("Looper", kRoleFunctionDo);
  label("Guess", kRoleAssumedFunction);
  label("Spin", kRoleFunctionWhile);
  label("Again", kRoleDoUntil);
  label("Level", Role::LoopLevel(1));
  label("Top", kRoleWhile);
  label("IfEnd", Role::IfLevel(3));

  ctx.state.errorLevel.returnErrorLines = {10, 30};

  FindOrAddVariable(ctx, "Count", VariableKind::kUntyped, true);
  // A dimension as the reference file declares one; none for an array made
  // by an element reference.
  auto array = [&](const char* name, const char* dimension) {
    VariableEntry* entry = FindOrAddVariable(ctx, name, VariableKind::kUntyped, true);
    entry->kind = VariableKind::kArray;
    if (dimension) entry->dimension = std::make_unique<std::string>(dimension);
  };
  array("arr", "10");
  array("Buf", nullptr);
  array("_", "x");
  array("none", "");
  // This name cannot be used as it is in the new script, so the writer adds its substitute: "a-b =
  // a_b".
  FindOrAddVariable(ctx, "a-b", VariableKind::kUntyped, true)->scope = VariableScope::kGlobal;
  FindOrAddVariable(ctx, "HOME", VariableKind::kUntyped, true)->scope = VariableScope::kEnvironment;
  FindOrAddVariable(ctx, "loc", VariableKind::kDefined, true);
  FindOrAddVariable(ctx, "PATH", VariableKind::kUntyped, true)->scope = VariableScope::kEnvironment;
}

// What the writer makes of FillTables. Entries are grouped by section and keep their order of
// entry inside it, so Guess, an assumed function entered after Looper, still stands in [Func]
// below Sub1. The last section has no blank line after it; a section added later must bring its
// own.
const char kFullFile[] =
    "[Func]\r\nSub1 ( $a, n) = $r\r\nGuess\r\n\r\n"
    "[FuncDo]\r\nLooper\r\n\r\n"
    "[FuncWhile]\r\nSpin\r\n\r\n"
    "[DoUntil]\r\nAgain\r\n\r\n"
    "[While]\r\nTop\r\n\r\n"
    "[ReturnError]\r\n10\r\n30\r\n\r\n"
    "[Global]\r\nCount\r\narr[10]\r\nBuf[0]\r\n_[???]\r\nnone[]\r\na-b = a_b\r\n\r\n"
    "[Environment]\r\nHOME\r\nPATH\r\n";

TEST_F(ReferenceTest, WriterPutsSectionsInOrder) {
  FillTables(*ctx_);
  ctx_->options.writeReference = true;
  WriteAndCommit(*ctx_, "script.yar");
  EXPECT_EQ(FileText("script.ini"), kFullFile);
}

TEST_F(ReferenceTest, WriterWithoutLabelsOrVariables) {
  ctx_->options.writeReference = true;
  WriteAndCommit(*ctx_, "script.yar");
  EXPECT_EQ(FileText("script.ini"), "[Global]\r\n");
  // A defined variable such as loc is not listed, but the variable table is no longer empty, and
  // that is enough for the blank line after the header.
  FindOrAddVariable(*ctx_, "loc", VariableKind::kDefined, true);
  WriteAndCommit(*ctx_, "script.yar");
  EXPECT_EQ(FileText("script.ini"), "[Global]\r\n\r\n");
}

// The loop exit lines come last, after a blank line, whatever ends the file
// before them, so that a reader that skips the section loses nothing; a
// second run reads them back, except the first phase, which finds them
// afresh (as it does the ERRORLEVEL lines).
TEST_F(ReferenceTest, LoopExitSectionComesLastAndReadsBack) {
  ctx_->options.writeReference = true;
  // Exits found by the running conversion are kept apart from those read from a file: the writer
  // takes loopExitsFound, the reader fills loopExitLines.
  ctx_->state.loopExits.loopExitsFound = {4, 12};
  WriteAndCommit(*ctx_, "script.yar");
  EXPECT_EQ(FileText("script.ini"), "[Global]\r\n\r\n[LoopExit]\r\n4\r\n12\r\n");
  FillTables(*ctx_);
  WriteAndCommit(*ctx_, "script.yar");
  const std::string full = FileText("script.ini");
  EXPECT_EQ(full, std::string(kFullFile) + "\r\n[LoopExit]\r\n4\r\n12\r\n");

  ctx_ = NewContext();
  EXPECT_TRUE(Read(Unix(full)));
  EXPECT_EQ(ctx_->state.loopExits.loopExitLines, (std::vector<int32_t>{4, 12}));
  EXPECT_EQ(ctx_->state.errorLevel.returnErrorLines.size(), 2u);
  EXPECT_NE(Variable("PATH"), nullptr);

  // The first phase still reads the file and its [Global] section, hence the true result; only the
  // two lists of line numbers are left out, and the cursor stays at 0.
  ctx_ = NewContext(Phase::kPhaseOne);
  EXPECT_TRUE(Read(Unix(full)));
  EXPECT_TRUE(ctx_->state.loopExits.loopExitLines.empty());
  EXPECT_TRUE(ctx_->state.errorLevel.returnErrorLines.empty());
  EXPECT_EQ(ctx_->state.errorLevel.returnErrorCursor, 0);
}

TEST_F(ReferenceTest, FileLifecycleOfEachPhase) {
  struct Case {
    Phase phase;
    bool writeReference;
    bool iniWritten;
    bool passedWritten;
    bool passedRemains;
  };
  const Case cases[] = {
      {Phase::kPhaseOne, true, false, true, true},  // phase one passes its findings on
      {Phase::kSingle, true, true, false, true},    // /1 /R keeps them
      {Phase::kSingle, false, false, false, true},  // /1 leaves every file alone
      {Phase::kTwoPhases, false, false, false, false},
      {Phase::kTwoPhases, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.phase) << c.writeReference);
    // Serves as a mark for both files: a rewritten file differs from it, because the empty context
    // gives "[Global]" with a return and a line feed and no name.
    const char* old = "[Global]\nold\n";
    WriteFile("script.ini", old);
    WriteFile("script.in_", old);
    ctx_ = NewContext(c.phase);
    ctx_->options.writeReference = c.writeReference;
    WriteAndCommit(*ctx_, "script.yar");
    EXPECT_EQ(FileText("script.ini") != old, c.iniWritten);
    EXPECT_EQ(Exists("script.in_"), c.passedRemains);
    // For a deleted file FileText gives an empty string, which differs from old and would pass for
    // a written file, so the content is compared only where the file remains.
    if (c.passedRemains) {
      EXPECT_EQ(FileText("script.in_") != old, c.passedWritten);
    }
  }
}

TEST_F(ReferenceTest, WrittenFileReadsBackTheSame) {
  FillTables(*ctx_);
  ctx_->options.writeReference = true;
  WriteAndCommit(*ctx_, "script.yar");

  ctx_ = NewContext();
  EXPECT_TRUE(ReadReferenceFile(*ctx_, "script.yar", kReadOwnScript));
  EXPECT_EQ(RoleOf("Guess"), kRoleListedFunction);  // an assumed function comes back listed
  EXPECT_EQ(RoleOf("Level"), kRoleNone);
  EXPECT_EQ(Label("Called"), nullptr);
  EXPECT_EQ(*Variable("_")->dimension, "???");
  EXPECT_EQ(*Variable("Buf")->dimension, "0");
  EXPECT_EQ(Output(),
            ";\t\tGlobal variables generation\n"
            "global $Count\n"
            "global $arr[ 10 ]\n"
            "global $Buf[ 0 ]\t; dimension must be set\n"
            "global $_[ ??? ]\t; dimension must be set according to __idx() implementation\n"
            "global $none[  ]\t; dimension must be set\n"
            "global $a_b\n"
            ";\n\n");
  ctx_->options.writeReference = true;
  WriteAndCommit(*ctx_, "script.yar");
  // The second writing must give the same bytes as the first, even though Guess is now a listed
  // function and Buf has a real dimension of 0. Without that, a file would change with each
  // conversion.
  EXPECT_EQ(FileText("script.ini"), kFullFile);
}

TEST_F(ReferenceTest, ScriptNamedLikeItsReferenceFileIsLeftAlone) {
  struct Case {
    Phase phase;
    const char* script;
    const char* log;
  };
  // The text for the log also tells which step to run. Each phase is paired with the file it would
  // touch: phase one writes script.in_, the single phase reads and writes script.ini, and the
  // second phase reads script.in_ and deletes it at the end.
  const Case cases[] = {
      {Phase::kSingle, "script.ini", "not read"},
      {Phase::kTwoPhases, "script.in_", "not read"},
      {Phase::kPhaseOne, "script.in_", "not written"},
      {Phase::kSingle, "script.ini", "not written"},
      {Phase::kTwoPhases, "script.in_", "not deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.phase) << c.script << c.log);
    WriteFile(c.script, "[Global]\nCount\n");
    ctx_ = NewContext(c.phase);
    ctx_->sourcePath = c.script;
    ctx_->options.writeReference = true;
    if (std::string_view(c.log) == "not read") {
      EXPECT_FALSE(ReadReferenceFile(*ctx_, c.script, kReadOwnScript));
      EXPECT_EQ(Variable("Count"), nullptr);
    } else {
      WriteAndCommit(*ctx_, c.script);
    }
    EXPECT_EQ(FileText(c.script), "[Global]\nCount\n");
    // The whole log is compared, so the warning must come once and alone.
    EXPECT_EQ(ctx_->log.text, std::string("\r\nWarning at line : 0\r\n\tReference file is the "
                                          "script itself, ") +
                                  c.log + " :  " + PathOf(c.script) + "\r\n");
  }
}

TEST_F(ReferenceTest, DefinitionsFileNamedLikeAReferenceFileIsLeftAlone) {
  // The second phase must neither take the definitions file for the passed
  // file nor delete it; an include's reference file is no exception.
  const char kDefinitions[] = "Title\nfree text\n[Global]\nCount\n";
  struct Case {
    Phase phase;
    const char* file;
    ReadMode mode;
    const char* name;
    const char* log;
  };
  const Case cases[] = {
      {Phase::kTwoPhases, "script.in_", kReadOwnScript, "script.yar", "not read"},
      {Phase::kSingle, "script.ini", kReadOwnScript, "script.yar", "not read"},
      {Phase::kSingle, "lib.ini", kReadIncluded, "'lib.YA3'", "not read"},
      {Phase::kTwoPhases, "script.in_", kReadOwnScript, "script.yar", "not deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.phase) << c.file << c.log);
    WriteFile(c.file, kDefinitions);
    ctx_ = NewContext(c.phase);
    // Given as a full path, while the reference file's name is derived from a relative script
    // name; the two must be recognized as the same file all the same.
    ctx_->definitionsPath = PathOf(c.file);
    if (std::string_view(c.log) == "not read") {
      EXPECT_FALSE(ReadReferenceFile(*ctx_, c.name, c.mode));
      EXPECT_EQ(Variable("Count"), nullptr);
      EXPECT_EQ(Output(), "");
    } else {
      WriteAndCommit(*ctx_, c.name);
    }
    EXPECT_EQ(FileText(c.file), kDefinitions);
    // The first line of the definitions stands in no section, so the file would also count as
    // foreign. The log must name it as the definitions file instead, which means that this check
    // comes before the content is judged.
    EXPECT_EQ(ctx_->log.text, std::string("\r\nWarning at line : 0\r\n\tReference file is the "
                                          "definitions file, ") +
                                  c.log + " :  " + PathOf(c.file) + "\r\n");
  }
}

}  // namespace
}  // namespace yarshift
