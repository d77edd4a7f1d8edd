/*
 * Takes the reports that threads hand in as they finish and prints them in list order. Done parks
 * each report in waiting_ and passes the unbroken run from next_ on to Print, which counts it and
 * either writes its lines or, for the formats that are one document, keeps it in all_. Finish then
 * writes that document, or the closing list and summary, so it must come after the last Done. The
 * public methods lock mutex_; Print, DrawProgress and ClearProgress rely on their caller holding
 * it.
 */
#include "batch/report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "batch/ci_formats.h"
#include "batch/diff.h"
#include "batch/options.h"
#include "text/text_file.h"
#include "text/unicode.h"

namespace yarshift::batch {

namespace {

// Seconds on the steady clock, which setting the system time does not move. Only the difference of
// two values means anything.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* ChangeText(Change change) {
  switch (change) {
    case Change::kCreate:
      return "create";
    case Change::kReplace:
      return "replace";
    case Change::kNone:
      break;
  }
  return "none";
}

std::string Markers(int markers) {
  return std::to_string(markers) + (markers == 1 ? " marker" : " markers");
}

// What happened to the outputs, as the end of the script's line says it.
std::string ChangeNote(const BatchOptions& options, const ScriptReport& report) {
  // The result is asked before the change: a failed script has nothing to say about outputs, and a
  // kept one points to --force whatever its change is.
  if (report.result == Result::kFailed) return "";
  if (report.result == Result::kKept) return "; --force replaces it";
  // Neither switch writes, so the notes speak of what would happen. In a writing run the plain
  // case, an output written, gets no note, and only "unchanged" is mentioned.
  bool dry = options.check || options.diff;
  switch (report.change) {
    case Change::kCreate:
      return dry ? ", would be created" : "";
    case Change::kReplace:
      return dry ? ", would change" : "";
    case Change::kNone:
      break;
  }
  return dry ? ", up to date" : ", unchanged";
}

// Formats that can only be written once every report is in. Print holds back the reports of these
// formats, so each one named here needs its own case in Finish, or its reports would never come
// out.
bool WholeDocument(ReportFormat format) {
  return format == ReportFormat::kJson || format == ReportFormat::kSarif ||
         format == ReportFormat::kJunit;
}

// A script whose line the quiet report keeps: it needs a look, or (without
// writing) its outputs would change.
// `path` as a line of the text report shows it: as it stands, unless a
// control character in it (a line end, above all) would break the line; then
// quoted as the diff's headers quote it.
std::string ShownPath(const std::string& path) {
  bool plain = std::none_of(path.begin(), path.end(), [](char c) {
    // Where char is signed, the bytes of a UTF-8 name from 0x80 up are negative and would count as
    // below ' '; the cast keeps a name such as "é.yar" plain.
    auto byte = static_cast<unsigned char>(c);
    return byte < ' ' || byte == 127;
  });
  return plain ? path : QuotePath(path);
}

// Decides whether --quiet keeps a script's line. Kept and failed scripts count as well as those to
// check, since anything but kConverted passes.
bool NeedsALook(const BatchOptions& options, const ScriptReport& report) {
  if (report.result != Result::kConverted) return true;
  return (options.check || options.diff) && report.change != Change::kNone;
}

// The line of the final list for a script to check or that failed; empty
// for any other.
std::string ToLookLine(const ScriptReport& report) {
  if (report.result != Result::kToCheck && report.result != Result::kFailed) return "";
  std::string line = "  " + ShownPath(report.path) + ": ";
  if (report.result == Result::kFailed) return line + "failed\n";
  return line + WhatToCheck(report) + "\n";
}

// The ordered type writes the keys in the order given here. Paths, messages and diffs go through
// DecodeText because JSON strings must be UTF-8, while these may hold any bytes.
nlohmann::ordered_json ToJson(const BatchOptions& options, const ScriptReport& report) {
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  for (const ScriptMessage& message : report.messages) {
    messages.push_back({{"line", message.line},
                        {"severity", message.error ? "error" : "warning"},
                        {"id", MessageId(message.kind)},
                        {"text", DecodeText(message.text)}});
  }
  nlohmann::ordered_json object = {{"path", DecodeText(report.path)},
                                   {"result", ResultText(report.result)},
                                   {"markers", report.markers},
                                   {"lines", report.lines},
                                   {"change", ChangeText(report.change)},
                                   {"messages", messages},
                                   {"seconds", report.seconds}};
  // The key is there only with --diff, so a reader can tell an empty diff from one that was not
  // asked for.
  if (options.diff) object["diff"] = DecodeText(report.diff);
  return object;
}

}  // namespace

std::string WhatToCheck(const ScriptReport& report) {
  int errors = 0, warnings = 0;
  // The conditional yields the counter itself, not a copy, so the increment reaches `errors` or
  // `warnings`.
  for (const ScriptMessage& message : report.messages) ++(message.error ? errors : warnings);
  std::string text = Markers(report.markers);
  if (errors > 0) text += ", " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
  if (warnings > 0) {
    text += ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  }
  return text;
}

std::string DiagnosticLine(const std::string& path, const ScriptMessage& message) {
  std::string line = ShownPath(path);
  if (message.line > 0) line += ":" + std::to_string(message.line);
  line += message.error ? ": error" : ": warning";
  std::string_view id = MessageId(message.kind);
  if (!id.empty()) line.append("[").append(id).append("]");
  line += ": ";
  line += message.text;
  line += "\n";
  return line;
}

std::string DecodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto lead = static_cast<unsigned char>(text[0]);
    // A length of 0 means that no well-formed sequence starts here. Then one byte alone is
    // converted and the next gets a fresh try: E9 74 becomes C3 A9 74, "ét". Each round removes at
    // least one byte, so the loop ends.
    size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(text, 0);
    if (length > 0) {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    AppendUtf8(Windows1252Code(lead), out);
    text.remove_prefix(1);
  }
  return out;
}

const char* ResultText(Result result) {
  switch (result) {
    case Result::kConverted:
      return "converted";
    case Result::kToCheck:
      return "converted with things to check";
    case Result::kKept:
      return "kept (edited by hand)";
    case Result::kFailed:
      break;
  }
  return "failed";
}

// Makes one empty slot per script, so the size of waiting_ is also the total for the progress bar.
// The options and both streams are held by reference and must outlive the reporter.
Reporter::Reporter(const BatchOptions& options, size_t total, std::ostream& out, std::ostream& err,
                   bool progress)
    : options_(options), out_(out), err_(err), progress_(progress), waiting_(total) {
  summary_.scripts = static_cast<int>(total);
  started_ = Now();
}

// `index` must be below the total and come once: a second report for a slot already passed would
// be counted but never printed.
void Reporter::Done(size_t index, ScriptReport report) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted on arrival, not on printing, so the bar moves on while an early script holds back the
  // others.
  ++done_;
  summary_.lines += report.lines;
  waiting_[index] = std::move(report);
  // If the scripts finish in the order 2, 0, 1, then 2 waits, 0 is printed at once, and 1 brings
  // out both 1 and 2, leaving next_ at 3.
  while (next_ < waiting_.size() && waiting_[next_]) {
    Print(*waiting_[next_]);
    // Frees the report's output and diff, so this list holds only reports still waiting for their
    // turn.
    waiting_[next_].reset();
    ++next_;
  }
  DrawProgress(false);
}

void Reporter::Waiting(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes the bar off the line first, so the message does not run into it; the next Done may draw
  // it again.
  ClearProgress();
  err_ << path << ": waiting for another conversion of the script to end\n" << std::flush;
}

// Runs once per script, in list order. The counting stands before the early returns below, so
// every format gets the same totals.
void Reporter::Print(const ScriptReport& report) {
  switch (report.result) {
    case Result::kConverted:
      ++summary_.converted;
      break;
    case Result::kToCheck:
      ++summary_.toCheck;
      break;
    case Result::kKept:
      // A kept output is counted as it stands: with markers it is one to
      // check too.
      ++summary_.kept;
      // The counts can therefore add up to more than the scripts: a kept output with 2 markers
      // adds one to `kept` and one to `toCheck`.
      if (report.markers > 0) ++summary_.toCheck;
      break;
    case Result::kFailed:
      ++summary_.failed;
      break;
  }
  if (report.change != Change::kNone) ++summary_.changes;
  if (WholeDocument(options_.format)) {
    all_.push_back(report);
    // These reports stay until Finish; without this, the text of every converted script would stay
    // in memory with them.
    all_.back().output.clear();
    return;
  }
  ClearProgress();
  if (options_.format == ReportFormat::kGithub) {
    out_ << GithubAnnotations(report);
    return;
  }
  std::string errors;
  for (const ScriptMessage& message : report.messages)
    errors += DiagnosticLine(report.path, message);
  // Standard error is unbuffered: the messages of a script go out at once,
  // as one piece. Standard output is left to its own buffering (by lines on
  // a terminal); flushing it for each script would hold the other threads.
  err_ << errors;
  if (options_.toStdout) {
    out_ << report.output;
    return;
  }
  toLook_ += ToLookLine(report);
  // A script with a change under --diff passes NeedsALook, so --quiet does not hold back its
  // patch.
  if (options_.quiet && !NeedsALook(options_, report)) return;
  // With --diff standard output holds the patch alone.
  std::ostream& lines = options_.diff ? err_ : out_;
  lines << ShownPath(report.path) << ": " << ResultText(report.result);
  if (report.result != Result::kFailed) lines << ", " << Markers(report.markers);
  lines << ChangeNote(options_, report) << "\n";
  out_ << report.diff;
}

void Reporter::DrawProgress(bool force) {
  if (!progress_) return;
  double now = Now();
  // Draws at most ten times a second, but does not skip the last script, so the bar ends full.
  if (!force && now - lastDrawn_ < 0.1 && done_ < waiting_.size()) return;
  lastDrawn_ = now;
  constexpr size_t kWidth = 30;
  size_t total = waiting_.size();
  // Rounds down, so the bar is full only when all are done: 2 of 7 gives 60 / 7 = 8 marks of 30.
  // An empty list shows a full bar instead of dividing by zero.
  size_t filled = total == 0 ? kWidth : done_ * kWidth / total;
  double elapsed = now - started_;
  long rate = elapsed > 0 ? static_cast<long>(static_cast<double>(summary_.lines) / elapsed) : 0;
  err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done_
       << "/" << total << " scripts, " << rate << " lines/s " << std::flush;
  barShown_ = true;
}

void Reporter::ClearProgress() {
  if (!barShown_) return;
  // Blanks the line and goes back to its start. 79 characters do not wrap on a terminal 80 columns
  // wide.
  err_ << "\r" << std::string(79, ' ') << "\r" << std::flush;
  barShown_ = false;
}

namespace {

std::string JsonDocument(const BatchOptions& options, const std::vector<ScriptReport>& reports,
                         const Summary& s) {
  nlohmann::ordered_json scripts = nlohmann::ordered_json::array();
  for (const ScriptReport& report : reports) scripts.push_back(ToJson(options, report));
  nlohmann::ordered_json document = {{"scripts", scripts},
                                     {"summary",
                                      {{"scripts", s.scripts},
                                       {"converted", s.converted},
                                       {"toCheck", s.toCheck},
                                       {"kept", s.kept},
                                       {"failed", s.failed},
                                       {"changes", s.changes},
                                       {"lines", s.lines},
                                       {"seconds", s.seconds}}}};
  // Every text in it is decoded; replacing what could still not be encoded
  // only guards against a text that escaped the decoding.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

// The document formats return from the switch, so standard output holds nothing after the
// document. `seconds` is the caller's measure; started_ serves only the rate in the bar.
Summary Reporter::Finish(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearProgress();
  summary_.seconds = seconds;
  const Summary& s = summary_;
  switch (options_.format) {
    case ReportFormat::kJson:
      out_ << JsonDocument(options_, all_, s) << std::flush;
      return summary_;
    case ReportFormat::kSarif:
      out_ << SarifLog(all_, VersionText()) << std::flush;
      return summary_;
    case ReportFormat::kJunit:
      out_ << JunitDocument(all_, seconds) << std::flush;
      return summary_;
    case ReportFormat::kText:
    case ReportFormat::kGithub:
      break;
  }
  // Standard output must hold the script's text alone, so the totals go only to the caller.
  if (options_.toStdout) return summary_;
  if (!toLook_.empty()) out_ << "Scripts to check:\n" << toLook_;
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", seconds);
  // The same choice as in Print: with --diff the summary stays out of the patch.
  std::ostream& out = options_.diff ? err_ : out_;
  out << s.scripts << (s.scripts == 1 ? " script: " : " scripts: ") << s.converted << " converted, "
      << s.toCheck << " to check, " << s.kept << " kept, " << s.failed << " failed; " << s.lines
      << " lines in " << time << " s";
  if (options_.check || options_.diff) {
    out << "; " << s.changes << (s.changes == 1 ? " output would change" : " outputs would change");
  }
  out << "\n" << std::flush;
  // `out` may be the error stream, so standard output needs a flush of its own to send the patch
  // on its way.
  out_ << std::flush;
  return summary_;
}

}  // namespace yarshift::batch
