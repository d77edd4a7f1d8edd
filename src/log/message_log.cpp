#include "log/message_log.h"

namespace yarshift {

namespace {

void Append(MessageLog& log, std::string_view piece) {
  if (log.keepText) log.text.append(piece);
  if (log.sink) log.sink(piece, false);
}

// Adds `text` and a line break, shown as one piece.
void AppendLine(MessageLog& log, std::string_view text) {
  if (log.keepText) log.text.append(text).append("\r\n");
  if (!log.sink) return;
  log.piece.assign(text).append("\r\n");
  log.sink(log.piece, false);
}

std::string_view Cut(std::string_view message) {
  return message.size() > kMessageLimit ? message.substr(0, kMessageLimit) : message;
}

}  // namespace

void LogText(MessageLog& log, std::string_view text, LogMode mode) {
  if (mode == LogMode::kReplace) {
    if (log.keepText) log.text.assign(text);
    if (log.sink) log.sink(text, true);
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

int Report(MessageLog& log, std::string_view heading, std::string_view message,
           std::string_view detail) {
  std::string& text = log.message;
  text.assign("\r\n");
  text.append(heading);
  text.append(std::to_string(log.lineNumber));
  text.append("\r\n\t");
  text.append(message);
  text.push_back(' ');
  text.append(detail);
  AppendLine(log, Cut(text));
  return 1;
}

}  // namespace

int ReportError(MessageLog& log, std::string_view message, std::string_view detail) {
  ++log.errorCount;
  return Report(log, "ERROR at line : ", message, detail);
}

int ReportWarning(MessageLog& log, std::string_view message, std::string_view detail) {
  ++log.warningCount;
  return Report(log, "Warning at line : ", message, detail);
}

}  // namespace yarshift
