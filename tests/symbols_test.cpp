/*
 * Tests the symbol tables of a Context: how variables, labels and texts are created and found
 * again, and how the signature of a function is parsed and rendered. Many expectations compare the
 * whole variable table, since one request can add several entries or must add none. The signature
 * tests build on the variable table, because parameters and results are entries in it. Tables of
 * cases use a new Context per case where leftover entries would change the outcome.
 */
#include "model/symbols.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/context.h"
#include "support/forwarding_host.h"
#include "text/names.h"
#include "text/scanner.h"

namespace yarshift {
namespace {

// GoogleTest builds a new fixture for each test, so tables, flags and options start fresh.
class SymbolsTest : public ::testing::Test {
 protected:
  // By default asks as ordinary code does, for a variable of no stated kind that may already
  // exist. With `returnExisting` false a name already taken gives null.
  VariableEntry* Var(std::string_view name, VariableKind kind = VariableKind::kUntyped,
                     bool returnExisting = true) {
    return FindOrAddVariable(ctx, name, kind, returnExisting);
  }

  // "name kind scope text" for every entry, in table order.
  std::vector<std::string> Table() const {
    std::vector<std::string> rows;
    for (const VariableEntry& e : ctx.symbols.variables.entries) {
      rows.push_back(e.name + " " + Letter(e.kind) + " " + Letter(e.scope) + " " + e.text);
    }
    return rows;
  }

  // The index must point at exactly the entries of the table.
  void ExpectIndexMatchesTable() {
    VariableTable& table = ctx.symbols.variables;
    // Together with the lookups below, equal counts rule out a name in the index that has no
    // entry, such as one left by a refused request.
    ASSERT_EQ(table.index.count, table.entries.size());
    for (VariableEntry& e : table.entries) {
      EXPECT_EQ(FindVariable(table, e.name), &e) << e.name;
      EXPECT_EQ(FindVariable(table, LowerAscii(e.name)), &e) << e.name;
    }
  }

  // Declared before `ctx`, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  testing::SystemHost host;
  Context ctx{host};
};

TEST_F(SymbolsTest, VariableNamesCompareWithoutCase) {
  VariableEntry* count = Var("Count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(Var("COUNT"), count);
  // The entry keeps the spelling of the first request, in its name and in its text.
  EXPECT_EQ(Table(), std::vector<std::string>{"Count $ G $Count"});

  // Create-only finds the name taken and leaves the entry alone.
  EXPECT_EQ(Var("count", VariableKind::kDefined, false), nullptr);
  EXPECT_EQ(Table(), std::vector<std::string>{"Count $ G $Count"});
  // An existing entry comes back with its own kind, whatever is requested.
  EXPECT_EQ(Var("count", VariableKind::kDefined)->kind, VariableKind::kPlain);
}

TEST_F(SymbolsTest, NameRules) {
  struct Case {
    const char* name;
    VariableKind kind;
    const char* table;  // the whole table after the request, "" when refused
  };
  // A "-" or "$" in the name turns the request into kind R with "_" in the text, even when kind D
  // was asked for. An element name adds its index first, then itself, then its array: `arr%i%`
  // gives i, arr%i%, arr. As a macro it adds only the index and itself.
  const Case cases[] = {
      {"", VariableKind::kUntyped, " $ G $"},
      {"x1", VariableKind::kDefined, "x1 D L $x1"},
      {"my-var", VariableKind::kUntyped, "my-var R L $my_var"},
      {"a-b", VariableKind::kDefined, "a-b R L $a_b"},
      {"a$b", VariableKind::kUntyped, "a$b R L $a_b"},
      {"a.b", VariableKind::kSubstituted, "a.b R L "},  // the caller of a kind "R" request names it
      {"ext", VariableKind::kMacro, "ext @ L "},
      {"a.b", VariableKind::kUntyped, ""},
      {"%x%", VariableKind::kUntyped, ""},
      {"a%b", VariableKind::kUntyped, ""},
      {"arr%%", VariableKind::kUntyped, ""},
      {"arr%i%x", VariableKind::kUntyped, ""},
      {"arr%a.b%", VariableKind::kUntyped, ""},
      {"arr% i %", VariableKind::kUntyped,
       "i $ G $i|arr% i %   L $arr[__idx($i, $arr)]|arr A G $arr"},
      {"arr%i%", VariableKind::kDefined, "i $ G $i|arr%i% D L $arr[__idx($i, $arr)]|arr A G $arr"},
      {"arr%i%", VariableKind::kMacro, "i $ G $i|arr%i% @ L "},
  };
  for (const Case& c : cases) {
    testing::SystemHost caseHost;
    Context caseCtx(caseHost);
    VariableEntry* entry = FindOrAddVariable(caseCtx, c.name, c.kind, true);
    std::string rows;
    for (const VariableEntry& e : caseCtx.symbols.variables.entries) {
      if (!rows.empty()) rows += "|";
      rows += e.name + " " + Letter(e.kind) + " " + Letter(e.scope) + " " + e.text;
    }
    EXPECT_EQ(rows, c.table) << c.name;
    // The entry is null exactly when the table stays empty: none of the names refused here leaves
    // anything behind.
    EXPECT_EQ(entry == nullptr, *c.table == '\0') << c.name;
    if (entry) {
      EXPECT_EQ(entry->name, c.name);
      EXPECT_EQ(entry->constantValue, nullptr);
    }
  }
}

// The definitions file checks its "%" keys without a table; the check must
// refuse exactly the names the table refuses for kind "@".
TEST(DefinableVariableName, AgreesWithTheTable) {
  using namespace std::string_literals;
  // The suffix `s` keeps the zero bytes; from a plain literal the string would end at the first
  // one.
  const std::string names[] = {"",         "x1",       "my-var", "a$b",       "a.b",
                               "a b",      "%x%",      "a%b",    "arr%%",     "arr%i%x",
                               "arr%a.b%", "arr% i %", "arr%i%", "a b%i%",    "arr%a-b%",
                               "arr%a b%", "x\0y z"s,  "a b\0"s, "arr%i%\0x"s};
  for (const std::string& name : names) {
    // A new table per name: an entry that exists is returned whatever kind is asked for, and an
    // earlier `i` could hide a refusal.
    testing::SystemHost host;
    Context ctx(host);
    bool accepted = FindOrAddVariable(ctx, name, VariableKind::kMacro, true) != nullptr;
    EXPECT_EQ(IsDefinableVariableName(name), accepted) << name;
  }
}

TEST_F(SymbolsTest, ElementReferenceCreatesIndexElementAndArray) {
  VariableEntry* element = Var("arr%i%");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Table(), (std::vector<std::string>{"i $ G $i", "arr%i%   L $arr[__idx($i, $arr)]",
                                               "arr A G $arr"}));
  // The element text calls `__idx`, and this flag records that the script uses it.
  EXPECT_TRUE(ctx.state.usesIdx);
  EXPECT_EQ(Var("ARR%I%"), element);
  ExpectIndexMatchesTable();
}

TEST_F(SymbolsTest, ElementOfDeclaredArrayIndexesDirectly) {
  struct Case {
    const char* dimension;
    const char* text;
    bool usesIdx;
  };
  const Case cases[] = {
      {"10", "$Arr[$i]", false},
      {"", "$Arr[$i]", false},
      {"0", "$Arr[$i]", false},
      {"???", "$Arr[__idx($i, $Arr)]", true},
  };
  for (const Case& c : cases) {
    testing::SystemHost caseHost;
    Context caseCtx(caseHost);
    // As the reference file declares an array.
    VariableEntry* array = FindOrAddVariable(caseCtx, "arr", VariableKind::kUntyped, false);
    array->kind = VariableKind::kArray;
    array->dimension = std::make_unique<std::string>(c.dimension);
    // The array is already in the table, so this adds the index and the element, and has to find
    // `arr` by a name in other case.
    VariableEntry* element = FindOrAddVariable(caseCtx, "Arr%i%", VariableKind::kUntyped, true);
    ASSERT_NE(element, nullptr) << c.dimension;
    EXPECT_EQ(element->text, c.text) << c.dimension;
    EXPECT_EQ(caseCtx.state.usesIdx, c.usesIdx) << c.dimension;
    EXPECT_EQ(array->scope, VariableScope::kGlobal) << c.dimension;
  }
}

// The variable starts as a local one inside a function. The element reference changes that same
// entry, which `plain` still points to, into a global array.
TEST_F(SymbolsTest, ElementMakesAnExistingVariableAnArray) {
  ctx.state.blocks.inFunction = true;
  VariableEntry* plain = Var("buf");
  ASSERT_EQ(plain->scope, VariableScope::kLocal);
  ASSERT_NE(Var("buf%n%"), nullptr);
  EXPECT_EQ(plain->kind, VariableKind::kArray);
  EXPECT_EQ(plain->scope, VariableScope::kGlobal);
}

TEST_F(SymbolsTest, RefusedElementReferenceLeavesOnlyItsIndex) {
  // The array name "a b" is neither identifier nor substitutable.
  EXPECT_EQ(Var("a b%i%"), nullptr);
  // The index is created before the array name is checked, so it stays in the table when the
  // element is refused.
  EXPECT_EQ(Table(), std::vector<std::string>{"i $ G $i"});
  ExpectIndexMatchesTable();

  // The name is not left behind in the index either: asking again is refused
  // again, and later entries are still found.
  EXPECT_EQ(Var("a b%i%"), nullptr);
  VariableEntry* next = Var("next");
  EXPECT_EQ(Var("NEXT"), next);
  EXPECT_EQ(Table(), (std::vector<std::string>{"i $ G $i", "next $ G $next"}));
  ExpectIndexMatchesTable();
}

// Create-only holds for the index as well: `arr%i%` itself is new, but `i` exists, so the request
// is refused and `arr` is not added either.
TEST_F(SymbolsTest, CreateOnlyElementNeedsANewIndex) {
  Var("i");
  EXPECT_EQ(Var("arr%i%", VariableKind::kUntyped, false), nullptr);
  EXPECT_EQ(Table(), std::vector<std::string>{"i $ G $i"});
  ExpectIndexMatchesTable();
}

TEST_F(SymbolsTest, ScopeIsFixedWhenCreated) {
  // The pointers are used again after further entries were added, so entries must keep their
  // address while the table grows.
  VariableEntry* outside = Var("outside");
  VariableEntry* defined = Var("defined", VariableKind::kDefined);
  ctx.state.blocks.inFunction = true;
  VariableEntry* inside = Var("inside");
  ctx.state.blocks.inFunction = false;
  EXPECT_EQ(outside->scope, VariableScope::kGlobal);
  // Kind D is local even when it is created outside a function.
  EXPECT_EQ(defined->scope, VariableScope::kLocal);
  EXPECT_EQ(inside->scope, VariableScope::kLocal);
  // Asked for outside a function now, yet the entry keeps the scope it was created with.
  EXPECT_EQ(Var("Inside")->scope, VariableScope::kLocal);
}

TEST_F(SymbolsTest, LongNamesAreKeptWhole) {
  std::string array(300, 'a');
  std::string index(300, 'i');
  VariableEntry* element = Var(array + "%" + index + "%");
  ASSERT_NE(element, nullptr);
  // The array name appears twice and the index once, each of them in full length.
  EXPECT_EQ(element->text, "$" + array + "[__idx($" + index + ", $" + array + ")]");

  std::string dashed = std::string(300, 'x') + "-y";
  VariableEntry* substitute = Var(dashed);
  ASSERT_NE(substitute, nullptr);
  EXPECT_EQ(substitute->text, "$" + std::string(300, 'x') + "_y");
}

TEST(MakeVariableName, ReplacesDashAndDollarOnly) {
  struct Case {
    const char* name;
    const char* made;
    bool replaced;
  };
  // The "$" in front is always added, also to an empty name. A "$" within the name is replaced, so
  // "$" alone becomes "$_", while a dot stays as it is.
  const Case cases[] = {
      {"a-b$c", "$a_b_c", true},
      {"a.b", "$a.b", false},
      {"", "$", false},
      {"$", "$_", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves the flag unset fails the
    // test.
    bool replaced = !c.replaced;
    EXPECT_EQ(MakeVariableName(c.name, replaced), c.made) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

TEST_F(SymbolsTest, Labels) {
  LabelEntry* loop = FindOrAddLabel(ctx, "Loop", true);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->role, kRoleNone);
  EXPECT_EQ(loop->signature, nullptr);
  EXPECT_EQ(FindOrAddLabel(ctx, "LOOP", true), loop);
  // Create-only: the name is taken, in whatever case.
  EXPECT_EQ(FindOrAddLabel(ctx, "loop", false), nullptr);
  // Unlike a variable, a label with a dash is refused, not substituted.
  for (const char* refused : {"", "a b", "a-b", " x"}) {
    EXPECT_EQ(FindOrAddLabel(ctx, refused, true), nullptr) << refused;
  }
  EXPECT_EQ(ctx.symbols.labels.entries.size(), 1u);
  EXPECT_EQ(loop->name, "Loop");
}

// Texts are not looked up by content: each call adds an entry of its own, even for a text already
// there.
TEST_F(SymbolsTest, EqualTextsGiveSeparateEntries) {
  TextEntry* first = AddText(ctx, "'hi'");
  TextEntry* second = AddText(ctx, "'hi'");
  EXPECT_NE(first, second);
  EXPECT_EQ(second->text, "'hi'");
  EXPECT_EQ(ctx.symbols.texts.entries.size(), 2u);
}

// "name:kind:scope" of each parameter, then "= prefix|name:kind" of the
// result; empty for no signature.
std::string Describe(const std::unique_ptr<FunctionSignature>& held) {
  std::string out;
  // A signature with neither parameters nor result gives an empty text as well, so the
  // expectations do not tell the two apart.
  if (!held) return out;
  const FunctionSignature& signature = *held;
  for (const VariableEntry* p : signature.parameters) {
    out += p->name + ":" + Letter(p->kind) + ":" + Letter(p->scope) + " ";
  }
  if (signature.result) {
    out += "= " + signature.result->prefix + "|" + signature.result->variable->name + ":" +
           Letter(signature.result->variable->kind);
  }
  return out;
}

// Passes the position of the first "(", or -1 for a line without one, as in `F = $g`.
void Parse(Context& ctx, LabelEntry& label, std::string_view line) {
  size_t open = line.find('(');
  ParseSignature(ctx, label, line, open == std::string_view::npos ? -1 : static_cast<int>(open));
}

TEST_F(SymbolsTest, ParseSignatureLines) {
  struct Case {
    const char* line;
    const char* signature;
  };
  // A parameter written with "$" gets kind D, one without it kind C. A result gets kind D when
  // nothing stands before its "$", and kind C behind a prefix: `Val$ v` gives prefix Val and v:C.
  const Case cases[] = {
      {"Sub1 ( $a, n) = $r", "a:D:L n:C:L = |r:D"},
      {"Sub2(n)=Val$n", "n:C:L = Val|n:C"},
      {"Sub3 ( )", ""},
      {"F()", ""},
      {"F(a, b", "a:C:L "},                // an undelimited last token is no parameter
      {"F(a)=x$v, w)", "a:C:L "},          // the list ends at "="; "v, w)" is no name
      {"F ( a.b, $c ) = $d e", "c:D:L "},  // refused names are left out
      {"F(x) = Val", "x:C:L "},            // no "$", so no result variable
      {"F(a) = Val$ v", "a:C:L = Val|v:C"},
      {"F(a) =", "a:C:L "},
      {"F = $g", "= |g:D"},
  };
  for (const Case& c : cases) {
    testing::SystemHost caseHost;
    Context caseCtx(caseHost);
    // The label is "F" even where the line names Sub1: the signature goes to the label passed in,
    // whatever name the line starts with.
    LabelEntry* label = FindOrAddLabel(caseCtx, "F", true);
    Parse(caseCtx, *label, c.line);
    EXPECT_EQ(Describe(label->signature), c.signature) << c.line;
  }
}

// Parameters and result are replaced separately, and only by something accepted. `( $b )` keeps
// the result r, `( ) = $s` keeps the parameter b, and the last line, with two names that are
// refused, changes nothing.
TEST_F(SymbolsTest, SecondSignatureReplacesOnlyWhatItHas) {
  LabelEntry* sub = FindOrAddLabel(ctx, "Sub", true);
  Parse(ctx, *sub, "Sub ( $a, n) = $r");
  Parse(ctx, *sub, "Sub ( $b )");
  EXPECT_EQ(Describe(sub->signature), "b:D:L = |r:D");
  Parse(ctx, *sub, "Sub ( ) = $s");
  EXPECT_EQ(Describe(sub->signature), "b:D:L = |s:D");
  Parse(ctx, *sub, "Sub ( a.b ) = $t u");
  EXPECT_EQ(Describe(sub->signature), "b:D:L = |s:D");
}

// Parsing changes the existing entry in place, to kind C and local scope, whereas
// FindOrAddVariable returns an existing entry with its own kind.
TEST_F(SymbolsTest, ParseSignatureMakesAnExistingVariableConstant) {
  VariableEntry* global = Var("n");
  ASSERT_EQ(global->scope, VariableScope::kGlobal);
  Parse(ctx, *FindOrAddLabel(ctx, "Sub", true), "Sub(n)");
  EXPECT_EQ(global->kind, VariableKind::kConstant);
  EXPECT_EQ(global->scope, VariableScope::kLocal);
}

TEST_F(SymbolsTest, ParseSignatureWithPositionOutsideTheLine) {
  LabelEntry* sub = FindOrAddLabel(ctx, "Sub", true);
  // A position past the end counts as no parameter list, but the result behind the "=" is still
  // read.
  ParseSignature(ctx, *sub, "Sub = $r", 40);
  // This line has neither list nor result, so the result r of the call before stays.
  ParseSignature(ctx, *sub, "Sub", -1);
  EXPECT_EQ(Describe(sub->signature), "= |r:D");
}

// Prepares three functions: Sub1 with a constant parameter and a plain result, Sub2 with a result
// named by a prefix and a variable, and Sub3 without a signature. Sub1's parameter n and the
// variable in Sub2's result are the same entry, so its value shows up in the calls of both.
class RenderSignatureTest : public SymbolsTest {
 protected:
  void SetUp() override {
    sub1 = FindOrAddLabel(ctx, "Sub1", true);
    sub2 = FindOrAddLabel(ctx, "Sub2", true);
    sub3 = FindOrAddLabel(ctx, "Sub3", true);
    Parse(ctx, *sub1, "Sub1 ( $a, n) = $r");
    Parse(ctx, *sub2, "Sub2 ( ) = Val$n");
    // The value carries its quotes, as a string does in the script.
    Var("n")->constantValue = std::make_unique<std::string>("'x'");
  }
  LabelEntry* sub1 = nullptr;
  LabelEntry* sub2 = nullptr;
  LabelEntry* sub3 = nullptr;
};

TEST_F(RenderSignatureTest, EveryForm) {
  struct Case {
    SignatureForm form;
    const char* sub1;
    const char* sub2;
    const char* sub3;
  };
  // In a call, the constant n is replaced by its value 'x', and Sub2's result name is put together
  // from Val and the unquoted x as `$Valx`. Inside the function that name is not used: Sub2
  // returns `$__ret`. The definition names every parameter as a variable and shows no result.
  const Case cases[] = {
      {SignatureForm::ReferenceForm, "Sub1 ( $a, n) = $r", "Sub2 ( ) = Val$n", "Sub3"},
      {SignatureForm::CallForm, "$r = Sub1 ( $a, 'x')", "$Valx = Sub2 ( )", "Sub3 ( )"},
      {SignatureForm::ReturnForm, "$r", "$__ret", ""},
      {SignatureForm::DefinitionForm, "Sub1 ( $a, $n)", "Sub2 ( )", "Sub3 ( )"},
  };
  for (const Case& c : cases) {
    int form = static_cast<int>(c.form);
    EXPECT_EQ(RenderSignature(ctx, *sub1, c.form), c.sub1) << form;
    EXPECT_EQ(RenderSignature(ctx, *sub2, c.form), c.sub2) << form;
    EXPECT_EQ(RenderSignature(ctx, *sub3, c.form), c.sub3) << form;
  }
}

// With `forceErrorLevel` the call passes the variable `$n` although its value is known. Without it
// the value is written, and a constant that has none becomes an empty string.
TEST_F(RenderSignatureTest, CallFormConstantParameters) {
  ctx.options.forceErrorLevel = true;
  EXPECT_EQ(RenderSignature(ctx, *sub1, SignatureForm::CallForm), "$r = Sub1 ( $a, $n)");
  ctx.options.forceErrorLevel = false;
  Var("n")->constantValue.reset();
  EXPECT_EQ(RenderSignature(ctx, *sub1, SignatureForm::CallForm), "$r = Sub1 ( $a, '')");
}

TEST_F(RenderSignatureTest, CallFormComputedResultName) {
  struct Case {
    std::optional<std::string> value;
    const char* prefix;
    const char* call;
  };
  // The quotes are dropped and "-" and "$" become "_", in the value and in the prefix: 'a-b$c'
  // behind Val gives `$Vala_b_c`, and 'x' behind V-a gives `$V_ax`.
  const Case cases[] = {
      {"'a-b$c'", "Val", "$Vala_b_c = Sub2 ( )"},
      {"'x'", "V-a", "$V_ax = Sub2 ( )"},
      {std::nullopt, "V-a", "$V-a = Sub2 ( )"},  // no value: the prefix as it is
      {"''", "Val", "$Val = Sub2 ( )"},
      {"7", "Val", "$Val7 = Sub2 ( )"},  // too short to carry quotes: taken whole
      {"", "Val", "$Val = Sub2 ( )"},
  };
  for (const Case& c : cases) {
    // No value (null) and an empty value are different cases: only null leaves the prefix
    // unchanged.
    Var("n")->constantValue = c.value ? std::make_unique<std::string>(*c.value) : nullptr;
    // Set directly in the parsed signature. Each round sets both value and prefix, so the cases do
    // not affect each other.
    sub2->signature->result->prefix = c.prefix;
    EXPECT_EQ(RenderSignature(ctx, *sub2, SignatureForm::CallForm), c.call) << c.call;
  }
}

}  // namespace
}  // namespace yarshift
