// The output of a conversion: every text the conversion writes into the
// version-3 script goes through these, and so does every error or warning
// that is reported both in the log and in the output.
#pragma once

#include <string_view>

#include "model/context.h"

namespace yarshift {

// Writes `text` as it is. Inline, and an empty text (an argument or the
// literal before it, a quarter of all texts) is no call at all.
inline void Write(Context& ctx, std::string_view text) {
  if (!text.empty()) ctx.output.Write(text);
}

// Writes `text` and a line end; two writes make the same bytes as one,
// without a copy of the line.
inline void WriteLine(Context& ctx, std::string_view text) {
  Write(ctx, text);
  ctx.output.Write("\n");
}

// Writes `format` with its one "%s" filled with `arg`.
void WriteFormat(Context& ctx, const char* format, std::string_view arg);

// The deepest indentation written, in levels: as deep as block-ifs nest.
inline constexpr int kIndentLimit = 99;

// The output lines from here on come from script line `line` (from 1; 0
// for lines of the structurer's own), for a pass that writes out of script
// order. The writer's observer reads the origins while the caller writes:
// they never move, as their storage grows only once the writer's thread is
// through with what it was handed.
inline void NoteOutputOrigin(Context& ctx, int32_t line) {
  std::vector<int32_t>& origins = ctx.state.outputOrigins;
  if (origins.size() == origins.capacity()) {
    ctx.output.ProcessLines();
    origins.reserve(origins.empty() ? 4096 : 2 * origins.capacity());
  }
  origins.push_back(line);
  ctx.output.NoteLineCount();
}

// Writes four blanks (indent + delta) times, at most kIndentLimit times; a
// negative indent becomes 0. The first time the limit cuts a line, a
// warning is logged.
void WriteIndent(Context& ctx, int delta);

// One level out, then the indentation of the closing line. The level never
// stays below 0, whatever the jumps of the script did to the counters.
void Outdent(Context& ctx);

// Where a marker goes in the output: where the output stands, or at the
// start of a line of its own (a line end is written first when the output
// stands inside a line).
enum class MarkerPlace { kHere, kOwnLine };

// Writes the marker line `marker` (it carries its own line end, if any) at
// `place`.
void WriteMarker(Context& ctx, std::string_view marker, MarkerPlace place = MarkerPlace::kHere);

// Reports `message` and `detail` in the log with the current line number
// (as an error or a warning of `kind`) and writes `marker` into the output
// at `place`.
void ReportInOutput(Context& ctx, Severity severity, MessageKind kind, std::string_view message,
                    std::string_view detail, std::string_view marker,
                    MarkerPlace place = MarkerPlace::kHere);

// When the script line read last lost text at a NUL (`kept` is what is
// left of it), says so in the log and with a marker line: the first few
// such lines one by one, then once that the rest are not reported; a
// script that looks like UTF-16 without its byte-order mark once alone.
void ReportCutLine(Context& ctx, std::string_view kept);

}  // namespace yarshift
