#include "model/symbols.h"

#include "definitions/definitions.h"
#include "text/names.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

struct VariableName {
  const VariableTable& table;
  std::string_view operator()(size_t n) const { return table.entries[n].name; }
};

struct LabelName {
  const LabelTable& table;
  std::string_view operator()(size_t n) const { return table.entries[n].name; }
};

// The entry of `name` through the table's recent names, which it then
// holds; -1 when the table has none.
template <class Table, class NameOf>
int64_t FindRecent(Table& table, std::string_view name, const NameOf& nameOf) {
  const uint32_t hash = HashNoCase(name);
  NameIndex::Slot& recent = table.recent.slots[hash % RecentNames::kSlots];
  if (recent.number != 0 && recent.hash == hash && EqualsNoCase(nameOf(recent.number - 1), name))
    return recent.number - 1;
  const int64_t found = FindHashedName(table.index, name, hash, nameOf);
  if (found >= 0) recent = {hash, static_cast<uint32_t>(found) + 1};
  return found;
}

// Files the entry appended last under its name: it is also a recent name,
// as a new name is mostly named again soon.
template <class Table, class NameOf>
void FileLast(Table& table, const NameOf& nameOf) {
  const std::string_view name = table.entries.back().name;
  const uint32_t number = static_cast<uint32_t>(table.entries.size() - 1);
  if (!InsertName(table.index, name, number, nameOf)) return;
  const uint32_t hash = HashNoCase(name);
  table.recent.slots[hash % RecentNames::kSlots] = {hash, number + 1};
}

VariableEntry& AppendVariable(VariableTable& table, std::string_view name) {
  VariableEntry& entry = table.entries.emplace_back();
  entry.name.assign(name);
  FileLast(table, VariableName{table});
  return entry;
}

// Version-2 variables are all global, while a version-3 variable first
// given a value in a function is local there: a local script variable met
// again in another function than its first one (the main part counts as
// one) is made global, so that both read the same variable. Signature
// variables, declared locals and the definitions file's variables keep
// their scope.
void NoteUse(const VariableSite& site, VariableEntry& entry) {
  if (entry.scope != VariableScope::kLocal) return;
  const bool scriptVariable =
      entry.kind == VariableKind::kSubstituted ||
      (entry.kind == VariableKind::kPlain && entry.text.size() == entry.name.size() + 1 &&
       entry.text.compare(1, std::string::npos, entry.name) == 0);
  if (scriptVariable && entry.function != site.function) {
    entry.scope = VariableScope::kGlobal;
  }
}

// Step 6 of the name rules: a new entry whose kind and text follow from the
// requested kind; only plain variables met outside a function are global.
VariableEntry* CreateVariable(VariableSite& site, std::string_view name, VariableKind kind) {
  VariableEntry& entry = AppendVariable(site.table, name);
  entry.scope = (kind == VariableKind::kUntyped && !site.inFunction) ? VariableScope::kGlobal
                                                                     : VariableScope::kLocal;
  entry.function = site.function;
  switch (kind) {
    case VariableKind::kUntyped:
      entry.kind = VariableKind::kPlain;
      entry.text.append(1, '$').append(name);
      break;
    case VariableKind::kDefined:
      entry.kind = VariableKind::kDefined;
      entry.text.append(1, '$').append(name);
      break;
    default:
      // "R" and "@" entries get their text from the caller.
      entry.kind = kind;
      break;
  }
  return &entry;
}

// An element reference such as arr%i%. Returns false when the name is not
// built like one, so that the substitution rule gets its turn; otherwise
// `result` is the element entry or nullptr when the reference is refused.
bool ElementReference(VariableSite& site, std::string_view name, VariableKind kind,
                      bool returnExisting, VariableEntry*& result) {
  std::string arrayName;
  std::string indexName;
  bool complete = false;
  if (!SplitElementReference(name, arrayName, indexName, complete)) return false;

  result = nullptr;
  if (!complete) return true;
  if (!FindOrAddVariable(site, indexName, VariableKind::kUntyped, returnExisting)) return true;
  if (kind == VariableKind::kMacro) {
    result = CreateVariable(site, name, kind);
    return true;
  }

  VariableTable& table = site.table;
  VariableEntry* element = &AppendVariable(table, name);
  element->kind = kind;
  element->scope = VariableScope::kLocal;

  VariableEntry* array = FindOrAddVariable(site, arrayName, VariableKind::kUntyped, true);
  if (!array) {
    // A refused array name appends nothing (it holds no "%", so it is no
    // element reference, and an accepted substitution would not be refused),
    // so the element is still the last entry and can simply be dropped.
    EraseName(table.index, name, VariableName{table});
    // The dropped entry's number may be handed out again.
    table.recent = RecentNames{};
    if (!table.entries.empty() && &table.entries.back() == element) table.entries.pop_back();
    return true;
  }
  array->kind = VariableKind::kArray;
  array->scope = VariableScope::kGlobal;

  if (array->dimension && IsDigits(*array->dimension)) {
    element->text = "$" + arrayName + "[$" + indexName + "]";
  } else {
    element->text = "$" + arrayName + "[__idx($" + indexName + ", $" + arrayName + ")]";
    site.usesIdx = true;
  }
  result = element;
  return true;
}

// A name such as part2, the array part of a split followed by the number
// of an element: that element of the array (part0 is the count). nullptr
// for any other name.
VariableEntry* NamedPart(VariableSite& site, std::string_view name, VariableKind kind) {
  if (kind != VariableKind::kUntyped && kind != VariableKind::kDefined) return nullptr;
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  if (digits == 0 || digits == name.size()) return nullptr;
  std::string_view arrayName = name.substr(0, digits);
  bool filled = false;
  for (const std::string& known : site.partsArrays) filled |= EqualsNoCase(known, arrayName);
  if (!filled) return nullptr;
  VariableEntry* array = FindOrAddVariable(site, arrayName, VariableKind::kUntyped, true);
  if (array == nullptr || array->kind == VariableKind::kMacro) return nullptr;
  array->kind = VariableKind::kArray;
  array->scope = VariableScope::kGlobal;
  VariableEntry& element = AppendVariable(site.table, name);
  element.kind = VariableKind::kUntyped;
  element.scope = VariableScope::kLocal;
  element.function = site.function;
  element.text = "$" + std::string(arrayName) + "[" + std::string(name.substr(digits)) + "]";
  return &element;
}

// The MakeVariableName rule applied to `text` from `from` on.
void ReplaceSubstituted(std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '-' || text[i] == '$') text[i] = '_';
  }
}

}  // namespace

VariableEntry* FindVariable(VariableTable& table, std::string_view name) {
  int64_t found = FindRecent(table, name, VariableName{table});
  return found < 0 ? nullptr : &table.entries[static_cast<size_t>(found)];
}

LabelEntry* FindLabel(LabelTable& table, std::string_view name) {
  int64_t found = FindRecent(table, name, LabelName{table});
  return found < 0 ? nullptr : &table.entries[static_cast<size_t>(found)];
}

VariableEntry* FindOrAddVariable(VariableSite& site, std::string_view name, VariableKind kind,
                                 bool returnExisting) {
  name = CutAtNul(name);
  if (VariableEntry* existing = FindVariable(site.table, name)) {
    if (!returnExisting) return nullptr;
    NoteUse(site, *existing);
    return existing;
  }
  if (kind == VariableKind::kSubstituted) return CreateVariable(site, name, kind);
  if (IsIdentifier(name)) {
    if (VariableEntry* part = NamedPart(site, name, kind)) return part;
    return CreateVariable(site, name, kind);
  }

  VariableEntry* element = nullptr;
  if (ElementReference(site, name, kind, returnExisting, element)) return element;

  bool replaced = false;
  std::string made = MakeVariableName(name, replaced);
  if (!replaced) return nullptr;
  VariableEntry* substitute = FindOrAddVariable(site, name, VariableKind::kSubstituted, true);
  substitute->text = std::move(made);
  return substitute;
}

void AddDefinedVariables(VariableSite& site, const std::vector<VariableDefinition>& definitions) {
  for (const VariableDefinition& definition : definitions) {
    VariableEntry* variable = FindOrAddVariable(site, definition.name, VariableKind::kMacro, true);
    // Loading let through only names the table accepts.
    if (variable == nullptr) continue;
    if (!definition.value.empty() && definition.value[0] == '$')
      variable->kind = VariableKind::kPlain;
    variable->text = definition.value;
  }
}

std::string MakeVariableName(std::string_view name, bool& replaced) {
  std::string made = "$" + std::string(name);
  replaced = NeedsSubstitution(name);
  ReplaceSubstituted(made, 1);
  return made;
}

LabelEntry* FindOrAddLabel(LabelTable& table, std::string_view name, bool returnExisting) {
  name = CutAtNul(name);
  // Only identifiers are ever filed, so a name found is one.
  if (LabelEntry* found = FindLabel(table, name)) return returnExisting ? found : nullptr;
  if (name.empty() || !IsIdentifier(name)) return nullptr;
  LabelEntry& entry = table.entries.emplace_back();
  entry.name.assign(name);
  entry.number = static_cast<uint32_t>(table.entries.size() - 1);
  FileLast(table, LabelName{table});
  return &entry;
}

TextEntry* AddText(TextPool& pool, std::string_view text) {
  if (pool.used == pool.entries.size()) pool.entries.emplace_back();
  TextEntry& entry = pool.entries[pool.used++];
  entry.text.assign(text);
  return &entry;
}

void DropLastText(TextPool& pool) {
  if (pool.used > 0) --pool.used;
}

void ResetTexts(TextPool& pool) { pool.used = 0; }

void ParseSignature(VariableSite& site, LabelEntry& label, std::string_view line, int position) {
  line = CutAtNul(line);
  if (!label.signature) label.signature = std::make_unique<FunctionSignature>();
  FunctionSignature& signature = *label.signature;
  std::string token;
  // A position outside the line names no parameter list.
  bool inLine = position >= 0 && static_cast<size_t>(position) < line.size();
  int cursor = inLine ? position + 1 : 0;
  bool listStarted = false;
  while (inLine && ScanToken(token, line, cursor, ",)") > 0) {
    VariableEntry* parameter;
    if (token[0] == '$') {
      parameter =
          FindOrAddVariable(site, std::string_view(token).substr(1), VariableKind::kDefined, true);
    } else {
      parameter = FindOrAddVariable(site, token, VariableKind::kDefined, true);
      if (parameter) {
        parameter->kind = VariableKind::kConstant;
        parameter->scope = VariableScope::kLocal;
      }
    }
    // A name that cannot be a variable is left out, so a line whose
    // parameters are all refused keeps the list of an earlier line.
    if (parameter) {
      if (!listStarted) signature.parameters.clear();
      listStarted = true;
      signature.parameters.push_back(parameter);
    }
    if (CharAt(line, cursor) == '=') break;
  }

  cursor = 0;
  if (ScanToken(token, line, cursor, "=") <= 0) return;
  std::string prefix;
  VariableEntry* variable;
  if (CharAt(line, cursor) == '$') {
    variable = FindOrAddVariable(site, line.substr(static_cast<size_t>(cursor) + 1),
                                 VariableKind::kDefined, true);
  } else {
    // Without a "$" no variable is named, and the line has no result.
    if (line.find('$', static_cast<size_t>(cursor)) == std::string_view::npos) return;
    ScanToken(prefix, line, cursor, "$");
    variable = FindOrAddVariable(site, line.substr(static_cast<size_t>(cursor)),
                                 VariableKind::kDefined, true);
    if (variable) {
      variable->kind = VariableKind::kConstant;
      variable->scope = VariableScope::kLocal;
    }
  }
  if (!variable) return;
  signature.result = ResultBinding{std::move(prefix), variable};
}

std::string RenderSignature(const LabelEntry& label, SignatureForm form, bool forceErrorLevel) {
  static const FunctionSignature kNone;
  const FunctionSignature& signature = label.signature ? *label.signature : kNone;
  const ResultBinding* result =
      signature.result && signature.result->variable ? &*signature.result : nullptr;
  std::string out;

  if (form == SignatureForm::ReturnForm) {
    if (!result) return out;
    return result->variable->kind == VariableKind::kConstant ? "$__ret" : result->variable->text;
  }

  if (form == SignatureForm::CallForm && result) {
    const VariableEntry& variable = *result->variable;
    if (variable.kind == VariableKind::kConstant) {
      out = "$" + result->prefix;
      if (variable.constantValue) {
        const std::string& value = *variable.constantValue;
        // The value is normally a quoted string whose quotes are dropped; a
        // shorter one has no quotes to drop and is taken whole.
        out += value.size() >= 2 ? value.substr(1, value.size() - 2) : value;
        ReplaceSubstituted(out, 1);
      }
    } else {
      out = variable.text;
    }
    out += " = ";
  }

  out += label.name;
  bool parenthesised =
      !signature.parameters.empty() || result || form != SignatureForm::ReferenceForm;
  if (parenthesised) out += " ( ";
  bool first = true;
  for (const VariableEntry* parameter : signature.parameters) {
    if (!parameter) continue;
    if (!first) out += ", ";
    first = false;
    if (parameter->kind != VariableKind::kConstant || form == SignatureForm::DefinitionForm) {
      out += parameter->text;
    } else if (form == SignatureForm::ReferenceForm) {
      out += parameter->name;
    } else if (forceErrorLevel) {
      out += parameter->text;
    } else {
      out += parameter->constantValue ? std::string_view(*parameter->constantValue) : "''";
    }
  }
  if (parenthesised) out += ")";

  if (form == SignatureForm::ReferenceForm && result) {
    out += " = ";
    if (result->variable->kind == VariableKind::kConstant) out += result->prefix;
    out += "$" + result->variable->name;
  }
  return out;
}

}  // namespace yarshift
