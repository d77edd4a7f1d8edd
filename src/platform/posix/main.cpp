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
  // A lone --help, -h or --version is answered as command-line programs here
  // answer it; any other argument text is read for a conversion.
  const yarshift::InformationRequest request = yarshift::InformationRequestOf(argumentText);
  int status =
      static_cast<int>(request != yarshift::InformationRequest::kNone
                           ? yarshift::AnswerInformationRequest(*ctx, *shell, request)
                       : unfaithful.empty() ? yarshift::RunProgram(*ctx, *shell, argumentText)
                                            : yarshift::RefuseArgument(*ctx, *shell, unfaithful));
#ifndef YARSHIFT_FULL_TEARDOWN
  // The process ends here and the system takes its memory back at once:
  // freeing the objects of a large conversion one by one would only cost
  // time. The output files are closed already, and standard output is
  // flushed when main returns. Sanitizer builds free everything, so that a
  // leak report keeps its meaning.
  (void)ctx.release();
  (void)shell.release();
  (void)host.release();
#endif
  return status;
}
