#include "convert/output.h"

#include <string>

#include "log/format.h"

namespace yarshift {

void WriteFormat(Context& ctx, const char* format, std::string_view arg) {
  // Nothing to fill for an output that goes nowhere.
  if (ctx.output.Discarding()) return;
  const std::string_view text(format);
  const size_t at = text.find("%s");
  if (at == std::string_view::npos || text.find('%', at + 2) != std::string_view::npos ||
      text.substr(0, at).find('%') != std::string_view::npos) {
    ctx.output.Write(Printf(format, std::string(arg).c_str()));
    return;
  }
  // The one "%s" of the format is written in place, as printf fills it:
  // up to the first NUL of the argument.
  ctx.output.Write(text.substr(0, at));
  ctx.output.Write(arg.substr(0, arg.find('\0')));
  ctx.output.Write(text.substr(at + 2));
}

void WriteIndent(Context& ctx, int delta) {
  if (ctx.state.indent < 0) ctx.state.indent = 0;
  int levels = ctx.state.indent + delta;
  // Blocks that are never closed (a label that nothing jumps back to opens
  // a loop) would make every later line longer: the output would grow with
  // the square of the script. Deeper than a block-if can nest, the
  // indentation no longer tells the reader anything.
  if (levels > kIndentLimit) {
    levels = kIndentLimit;
    if (!ctx.state.indentCapped) {
      ctx.state.indentCapped = true;
      ReportWarning(ctx.log, MessageKind::kIndentCapped,
                    "Blocks nested deeper than 99 levels, indentation kept at 99 : ", "");
    }
  }
  if (levels <= 0) return;
  // The deepest indentation in one piece: a level is four blanks.
  static const std::string kBlanks(static_cast<size_t>(kIndentLimit) * 4, ' ');
  ctx.output.Write(std::string_view(kBlanks).substr(0, static_cast<size_t>(levels) * 4));
}

void Outdent(Context& ctx) {
  ConversionState& s = ctx.state;
  if (--s.indent < 0) s.indent = 0;
  WriteIndent(ctx, 0);
}

void WriteMarker(Context& ctx, std::string_view marker, MarkerPlace place) {
  if (place == MarkerPlace::kOwnLine && !ctx.output.AtLineStart()) ctx.output.Write("\n");
  ctx.output.Write(marker);
}

void ReportInOutput(Context& ctx, Severity severity, MessageKind kind, std::string_view message,
                    std::string_view detail, std::string_view marker, MarkerPlace place) {
  if (severity == Severity::kError) {
    ReportError(ctx.log, kind, message, detail);
  } else {
    ReportWarning(ctx.log, kind, message, detail);
  }
  WriteMarker(ctx, marker, place);
}

void ReportCutLine(Context& ctx, std::string_view kept) {
  if (ctx.input.DroppedAt() < 0) return;
  // A script of two bytes a character cuts nearly every line: one message
  // names the cause, thousands of the same would bury it.
  constexpr int32_t kCutLinesShown = 5;
  int32_t& reported = ctx.state.cutLinesReported;
  if (reported > kCutLinesShown) return;
  if (ctx.input.LooksUtf16()) {
    reported = kCutLinesShown + 1;
    const std::string message =
        "Script looks like UTF-16 text without its byte-order mark, its lines end at their first "
        "NUL :";
    ReportInOutput(ctx, Severity::kWarning, MessageKind::kScriptLooksUtf16, message, ctx.sourcePath,
                   "*   Warning " + message + " " + ctx.sourcePath + "\n", MarkerPlace::kOwnLine);
    return;
  }
  // The last line reported says that the rest are not.
  const std::string message = ++reported > kCutLinesShown
                                  ? "Text after a NUL character dropped, further such lines not "
                                    "reported :"
                                  : "Text after a NUL character dropped :";
  ReportInOutput(ctx, Severity::kWarning, MessageKind::kTextAfterNul, message, kept,
                 "*   Warning " + message + " " + std::string(kept) + "\n", MarkerPlace::kOwnLine);
}

}  // namespace yarshift
