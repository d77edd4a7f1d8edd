/*
 * Turns the reports of a run's scripts into text for CI systems, and writes nothing itself: the
 * caller gets a finished string. Each of the three public functions walks the messages in the
 * order given and builds its own format, sharing no state with the others. Report texts are
 * decoded to UTF-8 before being escaped for the place they go to, as a path in a URI, XML text or
 * a workflow command. The SARIF and JUnit functions take the whole list of reports, the
 * annotations one script at a time.
 */
#include "batch/ci_formats.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "batch/report.h"

namespace yarshift::batch {

namespace {

// A path as a relative URI reference: "/" between names, and every byte
// that a URI cannot hold as it is percent-encoded.
std::string PathUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (char c : path) {
    // Without the cast a byte above 127 could be negative, which std::isalnum does not allow and
    // which would index outside kHex.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\') {
      uri += '/';
    } else if (std::isalnum(u) || std::string_view("-._~/:").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      // High half first: a space, 0x20, gives "%20". A "%" in the path is not among the characters
      // kept, so it becomes "%25" and cannot be taken for an escape.
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    }
  }
  return uri;
}

// `ruleIndex`: the index of the message's rule, or -1 for a message of no
// kind.
nlohmann::ordered_json SarifResult(const ScriptReport& report, const ScriptMessage& message,
                                   int ruleIndex) {
  nlohmann::ordered_json location = {
      {"artifactLocation", {{"uri", PathUri(DecodeText(report.path))}}}};
  if (message.line > 0) location["region"] = {{"startLine", message.line}};
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  if (ruleIndex >= 0) {
    result["ruleId"] = MessageId(message.kind);
    result["ruleIndex"] = ruleIndex;
  }
  result["level"] = message.error ? "error" : "warning";
  result["message"] = {{"text", DecodeText(message.text)}};
  // The outermost braces make an array and the next pair the one object in it: SARIF wants a list
  // even for a single location.
  result["locations"] = {{{"physicalLocation", location}}};
  return result;
}

// Text as XML character data or an attribute value, decoded to UTF-8 as
// the document declares.
std::string Xml(std::string_view raw) {
  const std::string text = DecodeText(raw);
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // A carriage return is not listed here, so it falls to the default case and is dropped.
      case '\t':
      case '\n':
        out += c;
        break;
      default:
        // XML 1.0 holds no other control character, not even escaped.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

// Rounds to milliseconds: 0.0126 gives "0.013".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// A text as the data or (`property`) a property of a workflow command,
// decoded to UTF-8.
std::string Escaped(std::string_view raw, bool property) {
  const std::string text = DecodeText(raw);
  std::string out;
  for (char c : text) {
    // Escaped too, so that a literal "%0A" in a text arrives as "%250A" and is not read back as a
    // line break.
    if (c == '%') {
      out += "%25";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else if (property && c == ':') {
      out += "%3A";
    } else if (property && c == ',') {
      out += "%2C";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Takes two passes over the messages, because a result refers to its rule by position and the
// positions are settled only once the kinds are sorted.
std::string SarifLog(const std::vector<ScriptReport>& reports, const std::string& version) {
  // The rules are the kinds met, in the order of their ids.
  std::map<std::string_view, MessageKind> kinds;
  for (const ScriptReport& report : reports) {
    for (const ScriptMessage& message : report.messages) {
      if (!MessageId(message.kind).empty()) kinds.emplace(MessageId(message.kind), message.kind);
    }
  }
  nlohmann::ordered_json rules = nlohmann::ordered_json::array();
  std::map<std::string_view, int> ruleIndex;
  for (const auto& [id, kind] : kinds) {
    // Taken before the push, so it is the position the rule is about to get: with YS201 and YS305
    // met in either order, YS201 gets 0 and YS305 gets 1.
    ruleIndex[id] = static_cast<int>(rules.size());
    rules.push_back({{"id", id},
                     {"shortDescription", {{"text", MessageTitle(kind)}}},
                     {"help", {{"text", "See " + std::string(id) + " in docs/messages.md."}}}});
  }
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const ScriptReport& report : reports) {
    for (const ScriptMessage& message : report.messages) {
      // A kind with an empty id was given no rule above: its message still becomes a result, with
      // -1.
      auto rule = ruleIndex.find(MessageId(message.kind));
      results.push_back(SarifResult(report, message, rule == ruleIndex.end() ? -1 : rule->second));
    }
  }
  nlohmann::ordered_json driver = {
      {"name", "yarshift-batch"}, {"version", version}, {"rules", rules}};
  nlohmann::ordered_json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                                {"version", "2.1.0"},
                                {"runs", {{{"tool", {{"driver", driver}}}, {"results", results}}}}};
  // Every text in it is decoded; replacing what could still not be encoded
  // only guards against a text that escaped the decoding.
  return log.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string JunitDocument(const std::vector<ScriptReport>& reports, double seconds) {
  // The totals stand in the opening tags but are known only after the last script, so the cases
  // are gathered apart and joined at the end.
  int failures = 0, errors = 0, skipped = 0;
  std::string cases;
  for (const ScriptReport& report : reports) {
    // The tag is left open here: each result below closes it in its own way.
    cases += "    <testcase classname=\"yarshift-batch\" name=\"" + Xml(report.path) +
             "\" time=\"" + Seconds(report.seconds) + "\"";
    std::string diagnostics;
    for (const ScriptMessage& message : report.messages) {
      // Escaped here, so the branches below insert it as it is; a second pass would turn "&lt;"
      // into "&amp;lt;".
      diagnostics += Xml(DiagnosticLine(report.path, message));
    }
    const std::string markers =
        std::to_string(report.markers) + (report.markers == 1 ? " marker line" : " marker lines");
    switch (report.result) {
      case Result::kConverted:
        cases += "/>\n";
        // The element has just closed itself, so the loop goes on past the closing tag after the
        // switch.
        continue;
      case Result::kToCheck:
        ++failures;
        cases +=
            ">\n      <failure message=\"converted with things to check: " + WhatToCheck(report) +
            "\" type=\"to check\">" + diagnostics + "</failure>\n";
        break;
      case Result::kKept:
        ++skipped;
        cases += ">\n      <skipped message=\"output edited after its conversion, kept\"/>\n";
        break;
      case Result::kFailed:
        ++errors;
        cases += ">\n      <error message=\"failed\" type=\"failed\">" + diagnostics + "</error>\n";
        break;
    }
    cases += "    </testcase>\n";
  }
  // One string serves both the root and its single suite, whose totals are the same. Kept scripts
  // count in "tests" as well as in "skipped".
  const std::string counts = "tests=\"" + std::to_string(reports.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                             "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" +
                             Seconds(seconds) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"yarshift-batch\" " +
         counts + ">\n  <testsuite name=\"yarshift-batch\" " + counts + ">\n" + cases +
         "  </testsuite>\n</testsuites>\n";
}

// Returns an empty string for a script with neither messages nor markers.
std::string GithubAnnotations(const ScriptReport& report) {
  std::string lines;
  for (const ScriptMessage& message : report.messages) {
    lines += message.error ? "::error file=" : "::warning file=";
    lines += Escaped(report.path, true);
    if (message.line > 0) lines += ",line=" + std::to_string(message.line);
    std::string_view id = MessageId(message.kind);
    if (!id.empty()) lines += ",title=" + Escaped(id, true);
    lines += "::" + Escaped(message.text, false) + "\n";
  }
  // Markers get a line of their own only when no message already points at the script; it names no
  // line number.
  if (report.messages.empty() && report.markers > 0) {
    lines += "::warning file=" + Escaped(report.path, true) +
             "::" + std::to_string(report.markers) +
             (report.markers == 1 ? " marker line to check\n" : " marker lines to check\n");
  }
  return lines;
}

}  // namespace yarshift::batch
