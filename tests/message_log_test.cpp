/*
 * Drives the message log through plain text, formatted lines and error or warning reports,
 * comparing the accumulated text byte for byte. Where a sink is set, it captures what the log
 * passes on, so the stored text and the displayed pieces are checked against each other. Every
 * test starts with a fresh log, and callers set the line number before a report, which prints
 * whatever value is there.
 */
#include "log/message_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yarshift {
namespace {

// Appending "a" adds no line end while the two line modes add "\r\n", hence "ab\r\nc\r\n".
// Replacing discards all of that from the text, but the sink has already received the earlier
// pieces, so only its last record carries the replace flag.
TEST(MessageLogText, Modes) {
  MessageLog log;
  std::vector<std::pair<std::string, bool>> shown;
  log.sink = [&](const LogRecord& r) { shown.emplace_back(r.rendered, r.replace); };
  LogText(log, "a", LogMode::kAppend);
  LogText(log, "b", LogMode::kLine);
  LogText(log, "c", LogMode::kLineToo);
  EXPECT_EQ(log.text, "ab\r\nc\r\n");
  LogText(log, "new", LogMode::kReplace);
  EXPECT_EQ(log.text, "new");
  // Calling back() on an empty vector is undefined, so a silent sink must stop the test here.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), std::make_pair(std::string("new"), true));
  std::string seen;
  for (size_t i = 0; i + 1 < shown.size(); ++i) seen += shown[i].first;
  EXPECT_EQ(seen, "ab\r\nc\r\n");  // the display gets every piece in order
}

TEST(MessageLogFormat, SubstitutesTheOneTextArgument) {
  struct Case {
    const char* format;
    const char* arg;
    const char* added;
  };
  // The line end is added even when the format already ends in one, so "line\r\n" comes out with
  // two.
  const Case cases[] = {
      {"no argument here", "ignored", "no argument here\r\n"},
      {"\tConverter [%s]", "1.0.5", "\tConverter [1.0.5]\r\n"},
      {"%s", "100%s %d", "100%s %d\r\n"},  // the argument is taken as it is
      {"line\r\n", "", "line\r\n\r\n"},
  };
  for (const Case& c : cases) {
    MessageLog log;
    LogFormat(log, c.format, c.arg);
    EXPECT_EQ(log.text, c.added);
  }
}

TEST(MessageLogReport, ErrorAndWarningShape) {
  MessageLog log;
  log.lineNumber = 12;
  EXPECT_EQ(ReportError(log, MessageKind::kScriptCannotOpen, "Cannot open script file : ", "a.yar"),
            1);
  EXPECT_EQ(log.text, "\r\nERROR at line : 12\r\n\tCannot open script file :  a.yar\r\n");
  log.text.clear();
  log.lineNumber = -3;
  EXPECT_EQ(ReportWarning(log, MessageKind::kValueNotInTable, "Unknown : ", ""), 1);
  // The blank between message and detail is written even for an empty detail.
  EXPECT_EQ(log.text, "\r\nWarning at line : -3\r\n\tUnknown :  \r\n");  // blank kept
}

TEST(MessageLogLimit, MessagesAreCutTo1075Characters) {
  struct Case {
    size_t length;
    size_t kept;
  };
  // The "\r\n" does not count towards the limit: 1075 letters stay whole and 1076 lose one.
  const Case cases[] = {{1075, 1075}, {1076, 1075}, {5000, 1075}};
  for (const Case& c : cases) {
    MessageLog log;
    LogFormat(log, "%s", std::string(c.length, 'x'));
    EXPECT_EQ(log.text, std::string(c.kept, 'x') + "\r\n");
  }
  // A long detail cuts the report, never its heading.
  MessageLog log;
  ReportError(log, MessageKind::kBadBuiltin, "Bad : ", std::string(1100, 'y'));
  const std::string head = "\r\nERROR at line : 0\r\n\tBad :  ";
  // The heading here is 29 characters, leaving 1046 of the 1100 letters.
  EXPECT_EQ(log.text, head + std::string(1075 - head.size(), 'y') + "\r\n");
}

// The sink receives each addition as a record whose rendered bytes are the
// log's own, and each error or warning with its parts as the cut left them.
TEST(MessageLogRecords, CarryTheMessageAndRenderTheLogBytes) {
  MessageLog log;
  std::vector<LogRecord> records;
  std::vector<std::string> texts, details;
  std::string rendered;
  log.sink = [&](const LogRecord& r) {
    records.push_back(r);
    texts.emplace_back(r.text);
    details.emplace_back(r.detail);
    rendered += r.rendered;
  };
  LogFormat(log, "\tbanner %s", "1.0.5");
  log.lineNumber = 14;
  ReportError(log, MessageKind::kStatementUnknown, "Statement unknown : ", "Bogus");
  log.lineNumber = 3;
  ReportWarning(log, MessageKind::kValueNotInTable, "Value not in table T :", "v");
  // The message alone overruns the limit, losing 17 of its 1070 letters, so nothing of the detail
  // survives.
  ReportError(log, MessageKind::kBadBuiltin, std::string(1070, 'm'), "cut away");
  // Joining the pieces gives the log's text only because nothing here uses replace mode.
  EXPECT_EQ(rendered, log.text);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].severity, Severity::kText);
  EXPECT_EQ(texts[0], "\tbanner 1.0.5");
  EXPECT_EQ(records[1].severity, Severity::kError);
  EXPECT_EQ(records[1].kind, MessageKind::kStatementUnknown);
  EXPECT_EQ(records[1].line, 14);
  EXPECT_EQ(texts[1], "Statement unknown : ");
  EXPECT_EQ(details[1], "Bogus");
  EXPECT_EQ(records[2].severity, Severity::kWarning);
  EXPECT_EQ(records[2].line, 3);
  EXPECT_EQ(details[2], "v");
  // The heading "\r\nERROR at line : 3\r\n\t" takes 22 of the 1,075.
  EXPECT_EQ(texts[3], std::string(1053, 'm'));
  EXPECT_EQ(details[3], "");
  EXPECT_EQ(MessageId(records[1].kind), "YS201");
  EXPECT_EQ(MessageId(MessageKind::kNone), "");
}

}  // namespace
}  // namespace yarshift
