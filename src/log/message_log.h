// The message log: the one text that receives every message of the program
// (banner, usage text, traces, errors and warnings, end-of-conversion line).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace yarshift {

// A formatted message holds at most this many characters; longer ones are cut.
inline constexpr size_t kMessageLimit = 1075;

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
  // Optional display of the log (standard output, the log window). Called
  // with each added piece; `replace` is true when the piece replaces the
  // whole log.
  std::function<void(std::string_view piece, bool replace)> sink;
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
// returns 1.
int ReportError(MessageLog& log, std::string_view message, std::string_view detail);

// As ReportError with "Warning at line : "; returns 1.
int ReportWarning(MessageLog& log, std::string_view message, std::string_view detail);

}  // namespace yarshift
