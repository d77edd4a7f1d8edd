// Entry point of the batch program on Windows: a console program.
#include <iostream>

#include "batch/batch.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::unique_ptr<yarshift::BatchSystem> system = yarshift::CreateBatchSystem();
  return yarshift::batch::RunBatch(
      arguments, [] { return yarshift::CreateHost(); }, *system, std::cout, std::cerr);
}
