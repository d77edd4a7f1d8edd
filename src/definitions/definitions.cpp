// Placeholder until the definitions reader lands.
#include "definitions/definitions.h"

#include "convert/context.h"

namespace yarshift {

const char* const kBuiltinTypeNames[kBuiltinTypeCount] = {
    "Alphanum", "Label",   "Variable",  "Value",  "String", "Immediat",
    "Command",  "NLCommand", "Func",    "Comment", "Default", "ClipBoard",
    "Else",     "Endif",   "Goto",      "EOLString", "EOLValue", "VariableDef"};

int LoadDefinitions(Context&, const std::string&) { return 1; }
ParameterType* FindParameterType(Definitions&, std::string_view) { return nullptr; }
std::string MapTypeValue(const Definitions&, uint32_t, std::string_view) { return {}; }
StatementDef* FindStatementDef(Definitions&, std::string_view) { return nullptr; }
ParameterType& AddParameterType(Definitions& defs, std::string_view name) {
  ParameterType& t = defs.parameterTypes.emplace_back();
  t.name = name;
  return t;
}
void AddTypeMapping(ParameterType&, std::string_view, std::string_view) {}
StatementDef& AddStatementDef(Definitions& defs, std::string_view) {
  return defs.statementDefs.emplace_back();
}
void AddTemplateLine(StatementDef&, std::string_view) {}

}  // namespace yarshift
