// A Host over the system's own that records what it does to outputs and
// fails where a test says: the opening or creation of one file, the Nth
// write, writes past the room a full disk leaves, the flush of a group, the
// commit (the rename) of one file, the flush of a folder's names, the reads
// of one input; it can also slow the reads of one input down, and throw
// where the lock of a script is taken. Every Host
// made from one FaultPlan shares its record and its counts, so the threads
// of a batch write one history and fill one disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/host.h"

namespace yarshift::testing {

struct FaultPlan {
  // File names (no folder) the system refuses to open for reading, or to
  // create, with "Permission denied".
  std::string refuseOpen;
  std::string refuseCreate;
  // The write that fails, counted over every output from 1; 0 for none.
  size_t failWrite = 0;
  // The bytes the disk takes in all outputs; a write past them fails, as on
  // a full disk.
  size_t diskRoom = SIZE_MAX;
  bool failFlush = false;    // every group flush fails
  bool failFolders = false;  // every folder flush fails
  std::string failCommit;    // the file name whose commit (its rename) fails
  // The file name whose reads fail ("Input/output error") once this many
  // of its bytes were read.
  std::string failRead;
  size_t failReadAfter = 0;
  // The script (its base name) whose lock, when taken, throws: a fault
  // nothing of the program expects.
  std::string lockThrows;
  // The file name each of whose reads first waits `readDelay`.
  std::string slowRead;
  std::chrono::milliseconds readDelay{0};

  // What happened, in order: "flush N" (a group of N files), "commit NAME"
  // or "commit NAME synced" (a file alone), "folders N" (the names of N
  // folders), "write failed NAME" (a write refused).
  std::vector<std::string> events;
  std::mutex mutex;
  void Note(std::string event);
  // Counts a write of `size` bytes to the file `name`; false when the plan
  // fails it.
  bool TakeWrite(const std::string& name, size_t size);

 private:
  size_t writes_ = 0;
  size_t written_ = 0;
};

// The system's Host, watched and failed by `plan`.
std::unique_ptr<Host> CreateFaultHost(std::shared_ptr<FaultPlan> plan);

}  // namespace yarshift::testing
