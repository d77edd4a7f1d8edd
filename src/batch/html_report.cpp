#include "batch/html_report.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "batch/report.h"
#include "convert/structure_check.h"
#include "text/scanner.h"
#include "text/text_file.h"
#include "text/unicode.h"

namespace yarshift::batch {

namespace {

// Calls `put` with the text decoded, piece by piece: runs of UTF-8 bytes
// as they stand, or one code point to be written.
template <typename Put>
void Decode(std::string_view bytes, Put&& put) {
  std::string piece;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) {
      if (size_t length = Utf8SequenceLength(bytes, i)) {
        put(bytes.substr(i, length));
        i += length;
        continue;
      }
      // A byte Windows-1252 leaves undefined would be an invisible control
      // character on the page: it is shown as the replacement character.
      piece.clear();
      AppendUtf8(Windows1252Defined(c) ? Windows1252Code(c) : 0xFFFD, piece);
      put(piece);
    } else if (c < 0x20 && c != '\t' && c != '\n') {
      piece.clear();
      AppendUtf8(0x2400 + c, piece);
      put(piece);
    } else if (c == 0x7F) {
      put("\xE2\x90\xA1");
    } else {
      put(bytes.substr(i, 1));
    }
    ++i;
  }
}

void AppendHtml(std::string& out, std::string_view bytes) {
  Decode(bytes, [&out](std::string_view piece) {
    if (piece.size() != 1) return void(out.append(piece));
    switch (piece[0]) {
      case '&':
        return void(out.append("&amp;"));
      case '<':
        return void(out.append("&lt;"));
      case '>':
        return void(out.append("&gt;"));
      case '"':
        return void(out.append("&quot;"));
      case '\'':
        return void(out.append("&#39;"));
    }
    out.append(piece);
  });
}

// A JSON string of the decoded text. "<" is written as \u003c, so that no
// "</script" nor "<!--" can end or change the element the data stands in.
void AppendJsonString(std::string& out, std::string_view bytes) {
  out.push_back('"');
  Decode(bytes, [&out](std::string_view piece) {
    if (piece.size() != 1) return void(out.append(piece));
    switch (piece[0]) {
      case '"':
        return void(out.append("\\\""));
      case '\\':
        return void(out.append("\\\\"));
      case '\t':
        return void(out.append("\\t"));
      case '\n':
        return void(out.append("\\n"));
      case '<':
        return void(out.append("\\u003c"));
    }
    out.append(piece);
  });
  out.push_back('"');
}

// The lines of a script as the conversion numbers them: read as the
// converter reads it (text-mode rules, a line beyond the line limit in
// pieces, each counted), without their line ends.
std::vector<std::string> ScriptLines(const std::string& bytes) {
  std::vector<std::string> lines;
  TextReader reader;
  reader.OpenText(bytes);
  std::string piece;
  while (piece.clear(), reader.ReadPiece(piece, kLineLimit)) {
    if (!piece.empty() && piece.back() == '\n') piece.pop_back();
    lines.push_back(piece);
  }
  return lines;
}

// The lines of a written script (every line ends in "\r\n").
std::vector<std::string_view> OutputLines(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return lines;
}

// The id a message carries, once messages carry one: as its own text, or
// as the kind whose id MessageId gives (found beside the kind's type).
template <typename Message>
std::string_view IdOf(const Message& message) {
  if constexpr (requires { message.id; }) {
    return message.id;
  } else if constexpr (requires { MessageId(message.kind); }) {
    return MessageId(message.kind);
  } else {
    return {};
  }
}

// What a message's entry is known by: its id, or else its text up to the
// first colon (MessageHead).
std::string KeyOf(const ScriptMessage& message) {
  std::string_view id = IdOf(message);
  return std::string(id.empty() ? MessageHead(message.text) : id);
}

void AppendStrings(std::string& out, const std::vector<std::string>& lines) {
  out.push_back('[');
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendJsonString(out, lines[i]);
  }
  out.push_back(']');
}

template <typename Number>
void AppendNumbers(std::string& out, const std::vector<Number>& numbers) {
  out.push_back('[');
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += std::to_string(numbers[i]);
  }
  out.push_back(']');
}

// The script's data object, as ReviewScript::data describes it.
std::string ScriptData(const ScriptReport& report, std::vector<ReviewScript::Key>& keys) {
  std::string data = "{\"p\":";
  AppendJsonString(data, report.path);
  data += ",\"s\":";
  AppendStrings(data, ScriptLines(report.source));
  std::vector<std::string_view> output = OutputLines(report.output);
  std::vector<int32_t> markers;
  data += ",\"o\":[";
  for (size_t i = 0; i < output.size(); ++i) {
    if (i > 0) data.push_back(',');
    AppendJsonString(data, output[i]);
    if (IsMarkerLine(output[i])) markers.push_back(static_cast<int32_t>(i + 1));
  }
  data += "],\"m\":";
  AppendNumbers(data, report.outputLineOfSource);
  data += ",\"k\":";
  AppendNumbers(data, markers);
  data += ",\"d\":[";
  for (size_t i = 0; i < report.messages.size(); ++i) {
    const ScriptMessage& message = report.messages[i];
    keys.push_back({DecodeScriptText(KeyOf(message)), DecodeScriptText(message.text),
                    DecodeScriptText(IdOf(message))});
    if (i > 0) data.push_back(',');
    data += "[" + std::to_string(message.line) + (message.error ? ",\"error\"," : ",\"warning\",");
    AppendJsonString(data, message.text);
    data.push_back(',');
    AppendJsonString(data, IdOf(message));
    data.push_back(',');
    AppendJsonString(data, keys.back().key);
    data.push_back(']');
  }
  data += "]}";
  return data;
}

}  // namespace

std::string_view MessageHead(std::string_view text) {
  std::string_view head = text.substr(0, text.find(':'));
  while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
  return head.empty() ? text : head;
}

std::string DecodeScriptText(std::string_view bytes) {
  std::string out;
  Decode(bytes, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

void AppendJsonText(std::string& out, std::string_view text) { AppendJsonString(out, text); }

std::string EscapeHtml(std::string_view text) {
  std::string out;
  AppendHtml(out, text);
  return out;
}

void StartReview(ReviewPage& page, size_t total) {
  std::lock_guard<std::mutex> lock(page.mutex);
  page.scripts.assign(total, ReviewScript());
}

void AddToReview(ReviewPage& page, size_t index, const ScriptReport& report) {
  ReviewScript script;
  script.path = report.path;
  script.result = report.result;
  script.markers = report.markers;
  script.lines = report.lines;
  for (const ScriptMessage& message : report.messages)
    ++(message.error ? script.errors : script.warnings);
  // Laid out here, on the job's thread; only the page is put together at
  // the end.
  script.data = ScriptData(report, script.keys);
  std::lock_guard<std::mutex> lock(page.mutex);
  if (index < page.scripts.size()) page.scripts[index] = std::move(script);
}

}  // namespace yarshift::batch
