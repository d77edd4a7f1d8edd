// The state of one conversion: options, message log, the definitions it
// reads, symbol tables, conversion state, argument chain and the open files.
// Every operation of the converter receives it, so one process can run many
// independent conversions, one context each.
#pragma once

#include <functional>
#include <string>

#include "definitions/definitions.h"
#include "log/message_log.h"
#include "model/host.h"
#include "model/script_reader.h"
#include "model/state.h"
#include "model/symbols.h"
#include "text/text_file.h"

namespace yarshift {

// The phase of a run: the default two phases run a phase-one child (/0)
// before the final conversion; /1 converts in one.
enum class Phase { kPhaseOne = 0, kSingle = 1, kTwoPhases = 2 };

struct Options {
  Phase phase = Phase::kTwoPhases;
  bool insertSource = false;      // /C
  bool writeReference = false;    // /R
  bool quitWhenDone = false;      // /Q
  bool forceErrorLevel = false;   // /G
  bool traceParameters = false;   // /P
  bool traceStatements = false;   // /S
  bool traceDefinitions = false;  // /I
  bool neutralHeader = false;     // /X
  // Set for a first phase whose output the second phase replaces at once
  // (the child of a two-phase run, the first phase of a conversion in
  // memory): the script is converted, the output not kept.
  bool outputReplaced = false;
  // Records where the output of each source line begins in the written
  // script (ConversionState::outputLineOfSource), for a review that shows
  // the two side by side.
  bool mapSourceLines = false;
};

struct Context {
  // A context that loads its own definitions into ownDefinitions.
  explicit Context(Host& h) : host(h), definitions(ownDefinitions) {}
  // A context that converts with definitions loaded elsewhere; it only reads
  // them, so any number of contexts may share them at the same time. They
  // must outlive the context.
  Context(Host& h, const Definitions& shared) : host(h), definitions(shared) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Host& host;
  Options options;
  std::string sourcePath;
  std::string definitionsPath;
  std::string versionText;
  MessageLog log;
  Definitions ownDefinitions;      // empty when the definitions are shared
  const Definitions& definitions;  // what the conversion reads
  SymbolTables symbols;
  ConversionState state;
  ArgumentChain chain;
  ScriptReader input{definitions};  // the script being converted
  TextWriter output;                // the version-3 script being written
  // The reference file, written whole but put in place only after the
  // output: a run whose output cannot be written changes neither file.
  TextWriter referenceFile;
  std::string referencePath;
  // When set, asked before each script line is converted; true stops the
  // conversion there with the old output kept (the user closed the window).
  // It runs on the converting thread and should return quickly.
  std::function<bool()> stopRequested;
};

// The symbol tables' operations (model/symbols.h) on the tables of `ctx`,
// where its conversion stands; each promises what its table operation does.
VariableSite VariableSiteOf(Context& ctx);
VariableEntry* FindOrAddVariable(Context& ctx, std::string_view name, VariableKind kind,
                                 bool returnExisting);
// The variables of the definitions the context converts with.
void AddDefinedVariables(Context& ctx);
LabelEntry* FindOrAddLabel(Context& ctx, std::string_view name, bool returnExisting);
TextEntry* AddText(Context& ctx, std::string_view text);
void ParseSignature(Context& ctx, LabelEntry& label, std::string_view line, int position);
// With the context's /G.
std::string RenderSignature(const Context& ctx, const LabelEntry& label, SignatureForm form);

}  // namespace yarshift
