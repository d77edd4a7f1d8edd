/*
 * Builds every addition to the log, stores it in the log's text while keepText is set, and hands
 * it to the sink if there is one. Plain texts go through Append or AppendLine to ShowText, which
 * leaves the record's severity and kind at their defaults. Errors and warnings are counted first,
 * then laid out by Report, which fills the whole record itself.
 */
#include "log/message_log.h"

namespace yarshift {

namespace {

// Hands the sink a text that is not an error or a warning.
void ShowText(MessageLog& log, std::string_view text, std::string_view rendered, bool replace) {
  // Calling an empty std::function throws, so a log without a sink stops here.
  if (!log.sink) return;
  LogRecord record;
  record.text = text;
  record.rendered = rendered;
  record.replace = replace;
  log.sink(record);
}

void Append(MessageLog& log, std::string_view piece) {
  if (log.keepText) log.text.append(piece);
  ShowText(log, piece, piece, false);
}

// Adds `text` and a line break, shown as one piece.
void AppendLine(MessageLog& log, std::string_view text) {
  if (log.keepText) log.text.append(text).append("\r\n");
  if (!log.sink) return;
  // The sink gets the line and its break in one call; `text` goes along without the break.
  log.piece.assign(text).append("\r\n");
  ShowText(log, text, log.piece, false);
}

std::string_view Cut(std::string_view message) {
  return message.size() > kMessageLimit ? message.substr(0, kMessageLimit) : message;
}

}  // namespace

// Texts added here are not cut to kMessageLimit, unlike those of LogMessage and the reports.
void LogText(MessageLog& log, std::string_view text, LogMode mode) {
  if (mode == LogMode::kReplace) {
    if (log.keepText) log.text.assign(text);
    ShowText(log, text, text, true);
    return;
  }
  if (mode == LogMode::kLine || mode == LogMode::kLineToo) {
    AppendLine(log, text);
  } else {
    Append(log, text);
  }
}

void LogMessage(MessageLog& log, std::string_view message) { AppendLine(log, Cut(message)); }

void LogFormat(MessageLog& log, std::string_view format, std::string_view arg) {
  std::string message;
  // Only the first "%s" is filled; anything else, "%%" included, stays as written.
  size_t at = format.find("%s");
  if (at == std::string_view::npos) {
    message.assign(format);
  } else {
    message.assign(format.substr(0, at));
    message.append(arg);
    message.append(format.substr(at + 2));
  }
  LogMessage(log, message);
}

namespace {

// The part of `text` between `from` and `from + size`, within what is left
// of it after the cut.
std::string_view Within(std::string_view text, size_t from, size_t size) {
  // The cut can fall before `from`, where substr would throw.
  if (from >= text.size()) return {};
  return text.substr(from, size);
}

int Report(MessageLog& log, Severity severity, MessageKind kind, std::string_view heading,
           std::string_view message, std::string_view detail) {
  std::string& text = log.message;
  text.assign("\r\n");
  text.append(heading);
  text.append(std::to_string(log.lineNumber));
  text.append("\r\n\t");
  const size_t messageAt = text.size();
  text.append(message);
  text.push_back(' ');
  const size_t detailAt = text.size();
  text.append(detail);
  // Cutting before the final break keeps that break in even the longest report, which thus has
  // kMessageLimit + 2 characters.
  if (text.size() > kMessageLimit) text.resize(kMessageLimit);
  text.append("\r\n");
  if (log.keepText) log.text.append(text);
  if (!log.sink) return 1;
  // Leaves out the final "\r\n", so that neither view can reach into it.
  const std::string_view cut = std::string_view(text).substr(0, text.size() - 2);
  LogRecord record;
  record.severity = severity;
  record.kind = kind;
  record.line = log.lineNumber;
  record.text = Within(cut, messageAt, message.size());
  record.detail = Within(cut, detailAt, detail.size());
  record.rendered = text;
  log.sink(record);
  return 1;
}

}  // namespace

int ReportError(MessageLog& log, MessageKind kind, std::string_view message,
                std::string_view detail) {
  ++log.errorCount;
  return Report(log, Severity::kError, kind, "ERROR at line : ", message, detail);
}

int ReportWarning(MessageLog& log, MessageKind kind, std::string_view message,
                  std::string_view detail) {
  ++log.warningCount;
  return Report(log, Severity::kWarning, kind, "Warning at line : ", message, detail);
}

}  // namespace yarshift
