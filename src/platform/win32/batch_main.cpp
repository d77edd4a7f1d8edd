// Entry point of the batch program on Windows: a console program. Its
// arguments are read as UTF-16, so that a path in any script is reached
// whatever the ANSI code page.
#include "batch/batch.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

int main() {
  std::vector<std::string> arguments = yarshift::win32::Utf8Arguments();
  std::unique_ptr<yarshift::BatchSystem> system = yarshift::CreateBatchSystem();
  yarshift::win32::ConsoleOutputs console;
  return yarshift::batch::RunBatch(
      arguments, [] { return yarshift::CreateHost(); }, *system, console.Out(), console.Err());
}
