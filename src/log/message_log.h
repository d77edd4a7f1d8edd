// The message log: the one text that receives every message of the program
// (banner, usage text, traces, errors and warnings, end-of-conversion line).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "log/messages.h"

namespace yarshift {

// A formatted message holds at most this many characters; longer ones are cut.
inline constexpr size_t kMessageLimit = 1075;

// What a log entry is.
enum class Severity {
  kError,    // ReportError
  kWarning,  // ReportWarning
  kText,     // any other text: banner, usage text, traces, end of conversion
};

// One addition to the log, as its sink receives it. The views live only for
// the call of the sink.
struct LogRecord {
  Severity severity = Severity::kText;
  MessageKind kind = MessageKind::kNone;
  int32_t line = 0;  // the line counter the error or warning quotes
  // An error or warning: its message and its detail, as far as the cut to
  // kMessageLimit left them. Other texts: the text, and an empty detail.
  std::string_view text;
  std::string_view detail;
  // The bytes added to the log, exactly as the text log holds them and the
  // window shows them.
  std::string_view rendered;
  bool replace = false;  // `rendered` replaces the whole log
};

struct MessageLog {
  // The whole log; line breaks are "\r\n". Kept only while keepText is set:
  // a backend whose sink shows every piece as it comes, and that never reads
  // the log back, clears it so that a large conversion does not hold its log
  // in memory.
  std::string text;
  bool keepText = true;
  // Line counter quoted by every error and warning. Loading the definitions
  // file counts that file's lines; a conversion counts the script's lines.
  int32_t lineNumber = 0;
  // Errors and warnings reported so far (ReportError, ReportWarning): a run
  // that reported any has an output to check.
  int32_t errorCount = 0;
  int32_t warningCount = 0;
  // Optional receiver of the log (standard output, the log window, the
  // batch's report). Called with each addition, in order.
  std::function<void(const LogRecord& record)> sink;
  // Storage reused from message to message: the message being put
  // together, and a line handed to the sink as one piece.
  std::string message;
  std::string piece;
};

// How LogText adds a text.
enum class LogMode {
  kAppend = 0,   // the text as it is
  kLine = 1,     // the text and "\r\n"
  kReplace = 2,  // the text replaces the whole log (no line break)
  kLineToo = 3,  // as kLine
};

// Adds `text` to the log in `mode`.
void LogText(MessageLog& log, std::string_view text, LogMode mode);

// Formats `format` (at most one "%s", filled with `arg`), cuts the result to
// kMessageLimit characters and adds it with mode 1.
void LogFormat(MessageLog& log, std::string_view format, std::string_view arg);

// Adds an already formatted message, cut to kMessageLimit, with mode 1.
void LogMessage(MessageLog& log, std::string_view message);

// "\r\nERROR at line : %d\r\n\t%s %s" with lineNumber, message and detail;
// the sink learns `kind` too. Returns 1.
int ReportError(MessageLog& log, MessageKind kind, std::string_view message,
                std::string_view detail);

// As ReportError with "Warning at line : "; returns 1.
int ReportWarning(MessageLog& log, MessageKind kind, std::string_view message,
                  std::string_view detail);

}  // namespace yarshift
