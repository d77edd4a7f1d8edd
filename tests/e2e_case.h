// The format of an end-to-end case, shared by the in-process Linux suite and
// the Windows runner: a folder under tests/e2e holding the files of the run,
// an `args` file whose first line is the argument text, and expected/ with
// the files the run must leave (plus `log`, `child_log` and `absent`, which
// each runner reads in its own way).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace yarshift::e2e {

// The names of the case folders under `root`, sorted.
std::vector<std::string> CaseNames(const std::filesystem::path& root);

// Copies the case's files (everything but expected/) into `to`; false when
// a file could not be copied.
bool CopyCase(const std::filesystem::path& caseFolder, const std::filesystem::path& to);

// The first line of the case's `args` file; empty when there is none.
std::string ArgumentText(const std::filesystem::path& caseFolder);

// The file names listed in an `absent` file, one a line ("\r\n" or "\n").
std::vector<std::string> AbsentNames(const std::string& absentText);

// `text` with every `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// A few lines around the first difference, expected lines marked "-" and
// actual lines "+"; "\r" is shown as \r.
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace yarshift::e2e
