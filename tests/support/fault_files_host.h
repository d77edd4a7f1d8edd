// A Host over the system's own that records what it does to outputs and
// fails where a test says: the flush of a group, the commit of one file,
// the flush of a folder's names, the reads of one input. Every Host made from one FaultPlan shares
// its record, so the threads of a batch write one history.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/host.h"

namespace yarshift::testing {

struct FaultPlan {
  bool failFlush = false;    // every group flush fails
  bool failFolders = false;  // every folder flush fails
  std::string failCommit;    // the file name whose commit fails
  // The file name whose reads fail ("Input/output error") once this many
  // of its bytes were read.
  std::string failRead;
  size_t failReadAfter = 0;

  // What happened, in order: "flush N" (a group of N files), "commit NAME"
  // or "commit NAME synced" (a file alone), "folders N" (the names of N
  // folders).
  std::vector<std::string> events;
  std::mutex mutex;
  void Note(std::string event);
};

// The system's Host, watched and failed by `plan`.
std::unique_ptr<Host> CreateFaultHost(std::shared_ptr<FaultPlan> plan);

}  // namespace yarshift::testing
