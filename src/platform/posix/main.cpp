// Entry point on POSIX systems.
#include <csignal>

#include "platform/platform.h"
#include "platform/posix/posix.h"

int main(int argc, char** argv) {
  // The log on standard output is only a display: a reader that goes away
  // must not end the conversion halfway.
  std::signal(SIGPIPE, SIG_IGN);
  std::string argumentText = yarshift::posix::ArgumentTextFromArgv(argc, argv);
  std::unique_ptr<yarshift::Host> host = yarshift::CreateHost();
  auto ctx = std::make_unique<yarshift::Context>(*host);
  std::unique_ptr<yarshift::Shell> shell = yarshift::CreateShell(ctx->log);
  return static_cast<int>(yarshift::RunProgram(*ctx, *shell, argumentText));
}
