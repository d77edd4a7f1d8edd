// The report of a batch: one line per script on standard output and its
// messages on standard error, in the order of the script list whatever
// order the threads finish in, with a final list of the scripts to check;
// or one JSON, SARIF or JUnit document, or GitHub annotations; a progress
// bar on a terminal; the summary.
#pragma once

#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

#include "batch/job.h"

namespace yarshift::batch {

struct Summary {
  int scripts = 0, converted = 0, toCheck = 0, kept = 0, failed = 0, changes = 0;
  int64_t lines = 0;
  double seconds = 0;
};

class Reporter {
 public:
  // `progress`: draw a progress bar on `err` (a terminal).
  Reporter(const BatchOptions& options, size_t total, std::ostream& out, std::ostream& err,
           bool progress);

  // Takes the report of script `index`; prints every report that is now next
  // in line. Safe to call from any thread.
  void Done(size_t index, ScriptReport report);

  // Says at once, on the error stream, that the job of the script at `path`
  // waits for another run to release the script. Safe from any thread.
  void Waiting(const std::string& path);

  // Prints what is left (the JSON document, the summary) after the last
  // Done; returns the totals.
  Summary Finish(double seconds);

 private:
  void Print(const ScriptReport& report);
  void DrawProgress(bool force);
  void ClearProgress();

  const BatchOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  bool progress_;
  std::mutex mutex_;
  std::vector<std::optional<ScriptReport>> waiting_;
  std::vector<ScriptReport> all_;  // the documents of every script (JSON, SARIF, JUnit)
  std::string toLook_;             // text: the final list of the scripts to check
  size_t next_ = 0;
  size_t done_ = 0;
  Summary summary_;
  bool barShown_ = false;
  double started_ = 0;
  double lastDrawn_ = -1;
};

// One diagnostic as the batch prints it: "path:14: error[YS201]: text"
// and a line end (no ":14" for a message not at a line of the script).
std::string DiagnosticLine(const std::string& path, const ScriptMessage& message);

// The markers and messages of a script: "1 marker, 2 errors, 1 warning"
// (no errors or warnings named when there are none).
std::string WhatToCheck(const ScriptReport& report);

// "converted", "converted with things to check", "kept (edited by hand)",
// "failed".
const char* ResultText(Result result);

// `text` (bytes of a script, a path, a diff) as UTF-8 for the JSON report:
// well-formed UTF-8 as it is, every other byte read as Windows-1252, the
// code page these scripts are written in, as the Windows log window shows
// them.
std::string DecodeText(std::string_view text);

}  // namespace yarshift::batch
