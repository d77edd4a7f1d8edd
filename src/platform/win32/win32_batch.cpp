// The Win32 side of the batch program.
#include <windows.h>

#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace yarshift {

namespace {

class Win32BatchSystem : public BatchSystem {
 public:
  std::string ExecutablePath() override { return win32::RunningExecutablePath(); }

  std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) override {
    return yarshift::DefinitionsPlaces(besideProgram);
  }

  char PathSeparator() override { return '\\'; }

  bool StandardErrorIsTerminal() override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  }

  // Handles of Win32 files have no limit of the C runtime's kind.
  size_t OpenFilesAllowed() override { return 16384; }
};

}  // namespace

std::unique_ptr<BatchSystem> CreateBatchSystem() { return std::make_unique<Win32BatchSystem>(); }

}  // namespace yarshift
