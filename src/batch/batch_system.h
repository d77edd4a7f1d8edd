// What the batch program needs from the system beyond the converter's Host.
// The POSIX and Win32 backends each provide it (CreateBatchSystem).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace yarshift {

class BatchSystem {
 public:
  virtual ~BatchSystem() = default;
  // Full path of the running executable; empty when it cannot be told.
  virtual std::string ExecutablePath() = 0;
  // Where the shipped definitions file is looked for, the most wanted place
  // first; `besideProgram` is Yarshift.dat in the program's folder. The same
  // places as the single-script program's.
  virtual std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) = 0;
  // True when standard error is a terminal (the progress bar goes there).
  virtual bool StandardErrorIsTerminal() = 0;
  // The separator of the names of a path as users of the system write it;
  // on a system whose names cannot hold "\\" either one is read as one.
  virtual char PathSeparator() { return '/'; }
  // How many files the process may hold open at once (raised first where
  // the system lets it): the batch's group commits keep about half of them.
  virtual size_t OpenFilesAllowed() { return 1024; }
};

std::unique_ptr<BatchSystem> CreateBatchSystem();

}  // namespace yarshift
