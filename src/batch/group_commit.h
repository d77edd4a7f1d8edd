// Group commit: the outputs of several scripts, each written whole to its
// temporary file, are made durable in one pass and then put in place one
// by one. Each output stays whole-or-nothing: after a crash or a power loss
// it is the old file or the complete new one.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/job.h"

namespace yarshift::batch {

// An output written to its temporary file, not yet in place.
struct StagedOutput {
  std::string path;
  std::unique_ptr<OutputFile> file;
};

// A job whose outputs wait for the commit of their group.
struct StagedJob {
  ScriptReport report;
  std::chrono::steady_clock::time_point start;
  // The version-3 script, then the reference file, each only when it
  // changes: a reference file is put in place only after its output.
  std::vector<StagedOutput> outputs;
  // The digest the folder's manifest records for the version-3 script once
  // it is in place; empty when nothing is to be recorded.
  std::string digest;
  // The script's modification time, given to each output put in place;
  // none when it could not be read.
  std::optional<FileTime> scriptTime;
  // The folder of the version-3 script, whose manifest lists it.
  std::string folder;
  // The script's lock, held until its outputs are in place.
  std::unique_ptr<ScriptLock> lock;
};

// Makes the outputs of every job of `group` durable together, then puts in
// place every job's version-3 script and makes those renames durable, then
// its reference file likewise; then records each output in its folder's
// manifest and ends each job (a manifest is written after the last job of
// its folder, so after the outputs it lists). A job whose flush, rename or
// folder fails is reported failed and none of its later outputs is put in
// place; when the group's flush fails, every job of the group with outputs
// fails and every old file stays. The reports are final afterwards.
void CommitGroup(const BatchSetup& setup, Host& host, std::vector<StagedJob>& group);

}  // namespace yarshift::batch
