// Entry point of the batch program on Windows: a console program. Its
// arguments are read as UTF-16, so that a path in any script is reached
// whatever the ANSI code page.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "batch/batch.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

int main() {
  // A list of scripts on standard input is read as it is: a NUL-separated
  // one may hold any byte, and a Ctrl+Z must not end it.
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> arguments = yarshift::win32::Utf8Arguments();
  std::unique_ptr<yarshift::BatchSystem> system = yarshift::CreateBatchSystem();
  yarshift::win32::ConsoleOutputs console;
  // A list typed at the console comes in the console's own characters.
  yarshift::win32::ConsoleInput input;
  return yarshift::batch::RunBatch(
      arguments, [] { return yarshift::CreateHost(); }, *system, input.In(), console.Out(),
      console.Err());
}
