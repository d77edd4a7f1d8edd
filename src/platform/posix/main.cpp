// Entry point on POSIX systems.
#include <csignal>

#include "platform/platform.h"
#include "platform/posix/posix.h"

int main(int argc, char** argv) {
  // The log on standard output is only a display: a reader that goes away
  // must not end the conversion halfway.
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit makes a write fail as a full disk does, and the run
  // reports it, instead of ending the process halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string unfaithful;
  std::string argumentText = yarshift::posix::ArgumentTextFromArgv(argc, argv, unfaithful);
  std::unique_ptr<yarshift::Host> host = yarshift::CreateHost();
  auto ctx = std::make_unique<yarshift::Context>(*host);
  std::unique_ptr<yarshift::Shell> shell = yarshift::CreateShell(ctx->log);
  if (!unfaithful.empty()) return yarshift::RefuseArgument(*ctx, *shell, unfaithful);
  return yarshift::RunProgram(*ctx, *shell, argumentText);
}
