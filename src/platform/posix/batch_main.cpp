// Entry point of the batch program on POSIX systems.
#include <csignal>
#include <iostream>

#include "batch/batch.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // A reader of the report that goes away must not end the run halfway,
  // with outputs half written.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::unique_ptr<yarshift::BatchSystem> system = yarshift::CreateBatchSystem();
  return yarshift::batch::RunBatch(
      arguments, [] { return yarshift::CreateHost(); }, *system, std::cin, std::cout, std::cerr);
}
