// A definitions file on its own: type blocks, mappings, statement blocks,
// discriminators and template lines; then statement selection over the
// lines of the same input, as a script would use the loaded definitions.
#include <cstdint>
#include <string>

#include "definitions/definitions.h"
#include "fuzz_support.h"
#include "text/scanner.h"

using namespace yarshift;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Context ctx(fuzz::FuzzHost());
  fuzz::ApplyOptionBits(ctx.options, data[0]);
  fuzz::WriteWorkFile("Yarshift.dat",
                      std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (LoadContextDefinitions(ctx, "Yarshift.dat") != 0) std::abort();

  TextReader lines;
  lines.OpenText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  std::string line;
  int cursor = 0;
  while (ReadLine(line, lines, cursor) != -1) {
    SelectStatement(ctx.definitions, line, cursor);
    FindStatementDef(ctx.definitions, std::string_view(line).substr(cursor));
    FindParameterType(ctx.definitions, std::string_view(line).substr(cursor));
  }
  return 0;
}
