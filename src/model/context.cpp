/*
 * Ties the symbol-table operations to one conversion: each function picks the tables, state or
 * option it needs out of the context and hands them to the operation of the same name. Those on
 * variables first go through VariableSiteOf, which gathers the variable table and the place the
 * conversion has reached.
 */
#include "model/context.h"

namespace yarshift {

// Built anew for each operation, because inFunction and currentFunction are read at the moment of
// the call; a site kept across a function's start or end would still describe the old place.
// Outside a function the pointer is null, whatever currentFunction holds.
VariableSite VariableSiteOf(Context& ctx) {
  ConversionState& state = ctx.state;
  return VariableSite{ctx.symbols.variables, state.blocks.inFunction,
                      state.blocks.inFunction ? state.blocks.currentFunction : nullptr,
                      state.partsArrays, state.usesIdx};
}

VariableEntry* FindOrAddVariable(Context& ctx, std::string_view name, VariableKind kind,
                                 bool returnExisting) {
  VariableSite site = VariableSiteOf(ctx);
  return FindOrAddVariable(site, name, kind, returnExisting);
}

void AddDefinedVariables(Context& ctx) {
  VariableSite site = VariableSiteOf(ctx);
  AddDefinedVariables(site, ctx.definitions.variableDefinitions);
}

LabelEntry* FindOrAddLabel(Context& ctx, std::string_view name, bool returnExisting) {
  return FindOrAddLabel(ctx.symbols.labels, name, returnExisting);
}

TextEntry* AddText(Context& ctx, std::string_view text) { return AddText(ctx.symbols.texts, text); }

void ParseSignature(Context& ctx, LabelEntry& label, std::string_view line, int position) {
  VariableSite site = VariableSiteOf(ctx);
  ParseSignature(site, label, line, position);
}

std::string RenderSignature(const Context& ctx, const LabelEntry& label, SignatureForm form) {
  return RenderSignature(label, form, ctx.options.forceErrorLevel);
}

}  // namespace yarshift
