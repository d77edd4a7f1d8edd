// Entry point of the batch program on Windows: a console program.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "batch/batch.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // A list of scripts on standard input is read as it is: a NUL-separated
  // one may hold any byte, and a Ctrl+Z must not end it.
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::unique_ptr<yarshift::BatchSystem> system = yarshift::CreateBatchSystem();
  return yarshift::batch::RunBatch(
      arguments, [] { return yarshift::CreateHost(); }, *system, std::cin, std::cout, std::cerr);
}
