// The review page of the batch program: where each source line's output
// begins (recorded by the conversion on request), the text decoding of
// scripts and paths, the entries of the messages document, and the page as
// the batch program writes it for a real tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/memory_run.h"
#include "batch/html_report.h"
#include "batch/messages_document.h"
#include "convert/conversion_run.h"
#include "e2e_support.h"
#include "model/context.h"

namespace yarshift {
namespace {

namespace fs = std::filesystem;
using batch::DecodeScriptText;
using batch::FindMessageEntry;
using batch::MessageEntry;
using batch::ParseMessagesDocument;

// Fixtures and examples are looked up under the source tree fixed at build time, so the tests do
// not depend on the folder they are started in.
const fs::path kSource = YARSHIFT_SOURCE_DIR;

// Splits at "\n" and drops one "\r" before it, so CRLF and LF texts give the same lines. A final
// newline opens no further line: "a\r\n\nb" and "a\n\nb\n" both give "a", "", "b", and an empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    // On a last line without a newline, `end` is npos; the length is then far too large and substr
    // cuts it to what is left.
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    from = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Checks `starts` against the script and its output: one start per source
// line and one for what follows, in order; a copied comment line is the one
// line of its range; every structure fault's marker lies in the range of
// the source line the log names for it.
void CheckLineMap(const std::vector<int32_t>& starts, const std::string& script,
                  const std::string& output, const std::string& log) {
  std::vector<std::string> source = Lines(script), written = Lines(output);
  // Fatal, because the loops below index `source` and `starts` on the strength of this size. It
  // only leaves this helper; the calling test goes on.
  ASSERT_EQ(starts.size(), source.size() + 1);
  EXPECT_GT(starts.front(), 1);  // the header
  // One past the last output line is allowed: that is the start of what follows when nothing
  // follows.
  EXPECT_LE(starts.back(), static_cast<int32_t>(written.size()) + 1);
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    ASSERT_LE(starts[i], starts[i + 1]) << "line " << i + 1;
    if (source[i].empty() || source[i][0] != ';') continue;
    EXPECT_EQ(starts[i + 1] - starts[i], 1) << "line " << i + 1;
    EXPECT_EQ(written[starts[i] - 1], source[i]);
  }
  // The log ends its lines with "\r\n", so the second group takes the fault's text up to the "\r".
  // The first group is the source line, counted from 1.
  std::regex fault("ERROR at line : (\\d+)\r\n\tBlock structure : ([^\r]*)");
  int faults = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), fault), end; it != end; ++it, ++faults) {
    // The line must lie in 1 to source.size(), since both starts[line - 1] and starts[line] are
    // read below.
    size_t line = std::stoul((*it)[1]);
    ASSERT_GE(line, 1u);
    ASSERT_LE(line, source.size());
    std::string marker = "*** FATAL ERROR Block structure : " + (*it)[2].str();
    bool found = false;
    // For the last source line the search runs on to the end of the output, past starts.back(), so
    // a marker written after the script's last line still counts as belonging to it.
    for (int32_t o = starts[line - 1];
         o < starts[line] || (line == source.size() && o <= static_cast<int32_t>(written.size()));
         ++o) {
      found = found || written[o - 1] == marker;
    }
    EXPECT_TRUE(found) << marker << " not in the range of line " << line;
  }
  // A log without faults would skip the loop above and prove nothing about the markers.
  EXPECT_GT(faults, 0) << "the script should hold structure faults";
}

TEST(ReviewLineMap, EachSourceLineFindsItsOutputMarkersIncluded) {
  const fs::path fixture = kSource / "tests" / "e2e" / "statement_open_block";
  testing::TempFolder folder;
  const std::string script = folder.path() + "/script.yar";
  std::string bytes;
  testing::ReadFileBytes((fixture / "script.yar").string(), bytes);
  // The added comments put a line with a known one-line output at both ends of the map, and move
  // each line of the fixture down by one.
  bytes = "; a comment first\n" + bytes + "; and one last\n";
  ASSERT_TRUE(testing::WriteFileBytes(script, bytes));
  testing::SystemHost host;
  // This context only loads the definitions; the conversions below share them.
  Context loader(host);
  ASSERT_EQ(LoadContextDefinitions(loader, (fixture / "Yarshift.dat").string()), 0);

  for (Phase phase : {Phase::kSingle, Phase::kTwoPhases}) {
    Options options;
    options.phase = phase;
    options.mapSourceLines = true;
    // A fresh log for each phase setting, so the check sees the faults of its own run only.
    MessageLog log;
    MemoryConversion memory = ConvertInMemory(
        host, loader.definitions, options, script, [](Context&, bool) {}, log);
    ASSERT_EQ(memory.status, 0);
    CheckLineMap(memory.outputLineOfSource, bytes, memory.output, log.text);

    options.mapSourceLines = false;
    memory = ConvertInMemory(
        host, loader.definitions, options, script, [](Context&, bool) {}, log);
    EXPECT_TRUE(memory.outputLineOfSource.empty()) << "recorded only when asked for";
  }
}

TEST(ReviewLineMap, AFileWrittenOnTheWritersThreadMapsAsInMemory) {
  const fs::path fixture = kSource / "tests" / "e2e" / "statement_open_block";
  testing::TempFolder folder;
  const std::string script = folder.path() + "/many.yar";
  std::string one, bytes;
  testing::ReadFileBytes((fixture / "script.yar").string(), one);
  // The same faults over and over, the labels of each copy its own.
  for (int copy = 0; copy < 3000; ++copy) {
    // The underscore keeps the label's digit apart from the copy number, and also ends the group
    // reference: without it, copy 42 would give "L$142", which reads as group 14. In copy 7, L1
    // becomes L1_7.
    bytes += "; copy " + std::to_string(copy) + "\n" +
             std::regex_replace(one, std::regex("L(\\d)"), "L$1_" + std::to_string(copy));
  }
  ASSERT_TRUE(testing::WriteFileBytes(script, bytes));
  testing::SystemHost host;
  Context ctx(host);
  ASSERT_EQ(LoadContextDefinitions(ctx, (fixture / "Yarshift.dat").string()), 0);
  // Drops what loading the definitions may have logged, so that only the conversion's messages are
  // searched for faults.
  ctx.log.text.clear();
  ctx.options.phase = Phase::kSingle;
  ctx.options.mapSourceLines = true;
  ASSERT_EQ(ConvertScript(ctx, script), 0);
  std::string written;
  testing::ReadFileBytes(folder.path() + "/many.ya3", written);
  // 2u << 16 is 131072 bytes; a shorter output would not exercise the hand-over between blocks.
  ASSERT_GT(written.size(), 2u << 16) << "more than one of the writer's blocks";
  CheckLineMap(ctx.state.outputLineOfSource, bytes, written, ctx.log.text);
}

TEST(ReviewText, DecodesUtf8WhereValidAndWindows1252Otherwise) {
  struct Case {
    // Both sides are raw bytes, `shown` being the expected UTF-8. The case with a NUL needs its
    // explicit length of 7, as a plain literal would end at the NUL.
    std::string bytes, shown;
  } cases[] = {
      {"plain, with a\ttab", "plain, with a\ttab"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80"},
      {"caf\xE9 \x80 \x93x\x94", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
      // Broken, overlong and surrogate sequences are bytes of Windows-1252.
      {"\xC3", "\xC3\x83"},
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
      // Bytes Windows-1252 leaves undefined, and control characters.
      {"\x81", "\xEF\xBF\xBD"},
      {std::string("a\0b\x1A\x7F\r\n", 7),
       "a\xE2\x90\x80"
       "b\xE2\x90\x9A\xE2\x90\xA1\xE2\x90\x8D\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeScriptText(c.bytes), c.shown) << c.bytes;
  // EscapeHtml decodes as well as escapes: the lone byte E9 comes out as the two UTF-8 bytes of é.
  EXPECT_EQ(batch::EscapeHtml("<a href=\"x\">&'\xE9"),
            "&lt;a href=&quot;x&quot;&gt;&amp;&#39;\xC3\xA9");
  std::string json;
  batch::AppendJsonText(json, "</script><!--\"\\\t");
  EXPECT_EQ(json, "\"\\u003c/script>\\u003c!--\\\"\\\\\\t\"");
}

TEST(ReviewMessages, EntriesAreFoundByIdOrByTheTextTheyBeginWith) {
  const std::string document =
      "# Messages\n\nWhat each message means.\n\n"
      "## Conversion\n\n"
      "### YS201: `Statement unknown`\n\nNo definition has this name.\n\n    Frob, x\n\n"
      "### YS202 Statement unknown in a block\n\nA longer text.\n"
      "## \"Invalid Global definition\"\n\n- a line of [Global]\n- twice\n";
  std::vector<MessageEntry> entries = ParseMessagesDocument(document);
  // "## Conversion" has neither an id nor a quoted message and makes no entry.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, "YS201");
  EXPECT_EQ(entries[0].message, "Statement unknown");
  // The body keeps its blank lines and indentation and stops at the next heading.
  EXPECT_EQ(entries[0].body, "\nNo definition has this name.\n\n    Frob, x\n\n");
  EXPECT_EQ(entries[2].id, "");
  EXPECT_EQ(entries[2].message, "Invalid Global definition");

  struct Case {
    std::string id, text;
    // Index of the expected entry, -1 for none. A given id decides alone: YS999 finds nothing
    // although its text fits entry 0. Without an id, case is ignored and the longer beginning
    // wins, so "statement unknown in a block : x" gives 1 although entry 0 fits too.
    int entry;
  } cases[] = {
      {"YS202", "anything", 1},
      {"YS999", "Statement unknown :  Frob", -1},
      {"", "Statement unknown :  Frob", 0},
      {"", "statement unknown in a block : x", 1},
      {"", "Invalid Global definition : a b", 2},
      {"", "Not defined label : x", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindMessageEntry(entries, c.id, c.text), c.entry) << c.text;
}

// Gives the exit status of the command, or -1 when the shell did not exit normally.
int RunShell(const std::string& command) {
  int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The data of every script of a page, by the path it shows.
std::map<std::string, nlohmann::json> PageData(const std::string& page) {
  std::map<std::string, nlohmann::json> data;
  const std::string open = "<script type=\"application/json\" id=\"d";
  for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    // The first "</script>" after the data is its end only because the page escapes "<" inside the
    // JSON. Searching for ">" first skips the rest of the id.
    size_t from = page.find('>', at) + 1, end = page.find("</script>", from);
    nlohmann::json script = nlohmann::json::parse(page.substr(from, end - from));
    data[script["p"].get<std::string>()] = script;
    // Moves past this element; otherwise the next search would find the same one again.
    at = end;
  }
  return data;
}

TEST(ReviewPage, ShowsEveryScriptBesideItsOutputAndTheOnesToCheckFirst) {
  testing::TempFolder folder;
  const fs::path tree = fs::path(folder.path()) / "tree";
  fs::create_directories(tree);
  // The scripts are copied because the outputs are written beside them, which would otherwise land
  // in the source tree.
  fs::copy(kSource / "examples", tree / "examples", fs::copy_options::recursive);
  fs::copy_file(kSource / "tests" / "review" / "tree" / "needs_look.yar", tree / "needs_look.yar");
  const std::string page = folder.path() + "/review.html";
  // Run from inside the folder with a relative argument, so the page shows paths such as
  // "tree/needs_look.yar", which are joined to the folder again below.
  int status = RunShell("cd '" + folder.path() +
                        "' && '" YARSHIFT_BATCH_BINARY "' --report review.html tree >out 2>err");
  // The run completes, but one script needs a look.
  EXPECT_EQ(status, 2);
  std::string html;
  ASSERT_TRUE(testing::ReadFileBytes(page, html));

  std::map<std::string, nlohmann::json> data = PageData(html);
  // The 16 scripts that convert cleanly and needs_look.yar. Two elements with the same path would
  // share one map entry and make the count fall short.
  ASSERT_EQ(data.size(), 17u);
  for (auto& [path, script] : data) {
    std::string source, output;
    ASSERT_TRUE(testing::ReadFileBytes(folder.path() + "/" + path, source));
    fs::path written = fs::path(folder.path()) / path;
    ASSERT_TRUE(testing::ReadFileBytes(written.replace_extension("ya3").string(), output));
    std::vector<std::string> sourceLines = Lines(source), outputLines = Lines(output);
    // Decoded after splitting, line by line, for comparison with the page's text.
    for (std::string& line : outputLines) line = DecodeScriptText(line);
    EXPECT_EQ(script["o"].get<std::vector<std::string>>(), outputLines) << path;
    // Every line of the script, as the messages count them, with its start.
    std::vector<std::string> shown = script["s"].get<std::vector<std::string>>();
    ASSERT_EQ(shown.size(), sourceLines.size()) << path;
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i], DecodeScriptText(sourceLines[i])) << path << ":" << i + 1;
    }
    EXPECT_EQ(script["m"].size(), shown.size() + 1) << path;
    if (path == "tree/examples/calculator.yar") {
      // Notice takes its arguments from the next line, which holds what the
      // statement writes.
      EXPECT_EQ(shown[53], "Notice");
      EXPECT_EQ(script["m"][53], script["m"][54]);
      EXPECT_LT(script["m"][54], script["m"][55]);
    }
  }
  const nlohmann::json& look = data["tree/needs_look.yar"];
  // Both encodings stand in one line and both come out right, so the decoding is chosen for each
  // sequence, not for the whole line.
  EXPECT_EQ(look["s"][1],
            "; Its texts are in Windows-1252 (caf\xC3\xA9, na\xC3\xAFve, \xE2\x82\xAC 5) and in "
            "UTF-8 (caf\xC3\xA9, \xE6\x97\xA5\xE6\x9C\xAC).");
  EXPECT_EQ(look["k"].size(), 3u);
  ASSERT_EQ(look["d"].size(), 3u);
  EXPECT_EQ(look["d"][0][0], 7);
  EXPECT_EQ(look["d"][0][1], "error");
  // A message links to its entry by its id, or by its text up to the colon
  // where messages carry no id; every entry of the page is found in the
  // messages document when the program was built with one.
  const std::string id = look["d"][0][3];
  EXPECT_EQ(look["d"][0][4], id.empty() ? "Statement unknown" : id);
  if (!yarshift::batch::MessagesDocument().empty()) {
    EXPECT_EQ(html.find("docs/messages.md has no entry"), std::string::npos);
  }
  // Script text never ends the element it stands in.
  EXPECT_EQ(html.find("</script> \\\""), std::string::npos);

  size_t toCheck = html.find("<h2>Scripts to check (1)</h2>");
  ASSERT_NE(toCheck, std::string::npos);
  // find gives the first occurrence, so the script is not named anywhere on the page before this
  // heading.
  EXPECT_LT(toCheck, html.find("tree/needs_look.yar"));
  EXPECT_NE(html.find("<tr><th>marker lines</th><td>3</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>converted cleanly</th><td>16</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"messages\">Messages (2)</h2>"), std::string::npos);
}

TEST(ReviewPage, APageThatCannotBeWrittenFailsTheRunButNotTheScripts) {
  testing::TempFolder folder;
  fs::copy_file(kSource / "examples" / "hello.yar", fs::path(folder.path()) / "hello.yar");
  int status = RunShell("cd '" + folder.path() +
                        "' && '" YARSHIFT_BATCH_BINARY
                        "' --report no/such/folder/r.html hello.yar >out 2>err");
  // The page's failure sets the status to 1 even though the script itself converts.
  EXPECT_EQ(status, 1);
  std::string err;
  testing::ReadFileBytes(folder.path() + "/err", err);
  // Compares the whole of standard error, so a second message would fail the test too.
  EXPECT_EQ(err, "yarshift-batch: the review page no/such/folder/r.html cannot be written\n");
  EXPECT_TRUE(fs::exists(fs::path(folder.path()) / "hello.ya3"));
}

}  // namespace
}  // namespace yarshift
