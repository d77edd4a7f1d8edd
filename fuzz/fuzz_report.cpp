// The batch program's report of scripts whose path, messages and diff hold
// arbitrary bytes: option byte, path, separator, message text, separator,
// diff. Bits 0 to 3 of the option byte pick the result and the change, bit 4
// --diff, bit 5 --check. The JSON document must always come out whole and
// parse, with every text decoded (UTF-8 kept as it is, any other byte read as
// Windows-1252); the text report must hold every byte of the path as it was.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "batch/report.h"
#include "fuzz_support.h"

using namespace yarshift;
using namespace yarshift::batch;

namespace {

// Decoding gives well-formed UTF-8 (dumping it would throw otherwise), never
// drops a byte, and leaves its own result as it is.
void CheckDecoding(const std::string& text) {
  std::string decoded = DecodeText(text);
  nlohmann::json(decoded).dump();
  if (decoded.size() < text.size() || DecodeText(decoded) != decoded) std::abort();
}

ScriptReport MakeReport(uint8_t bits, std::vector<std::string>& parts) {
  ScriptReport report;
  report.path = parts[0];
  report.result = static_cast<Result>(bits & 3);
  report.change = static_cast<Change>(((bits >> 2) & 3) % 3);
  report.markers = bits & 1;
  report.messages.push_back({1, true, MessageKind::kStatementUnknown, parts[1]});
  report.messages.push_back({0, false, MessageKind::kNone, parts[0] + parts[1]});
  report.diff = parts[2];
  return report;
}

std::string Report(const BatchOptions& options, const ScriptReport& report) {
  std::ostringstream out, err;
  Reporter reporter(options, 2, out, err, false);
  reporter.Done(1, report);
  reporter.Done(0, report);
  reporter.Finish(0);
  return out.str() + err.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t bits = data[0];
  std::vector<std::string> parts = fuzz::SplitParts(data + 1, size - 1, 3);
  for (const std::string& part : parts) CheckDecoding(part);
  ScriptReport report = MakeReport(bits, parts);
  BatchOptions options;
  options.diff = bits & 16;
  options.check = bits & 32;

  options.format = ReportFormat::kJson;
  nlohmann::json document = nlohmann::json::parse(Report(options, report), nullptr, false);
  if (document.is_discarded()) std::abort();
  const nlohmann::json& script = document.at("scripts").at(0);
  if (script.at("path").get<std::string>() != DecodeText(report.path)) std::abort();
  if (script.at("messages").at(0).at("text").get<std::string>() != DecodeText(parts[1])) {
    std::abort();
  }
  if (options.diff && script.at("diff").get<std::string>() != DecodeText(report.diff)) {
    std::abort();
  }

  options.format = ReportFormat::kText;
  if (Report(options, report).find(report.path) == std::string::npos) std::abort();
  return 0;
}
