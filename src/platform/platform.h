// What the program's entry point needs from a platform backend. The POSIX
// and Win32 backends each provide these; the rest of the program sees only
// Host and Shell.
#pragma once

#include <memory>

#include "app/run_control.h"
#include "log/message_log.h"
#include "model/host.h"

namespace yarshift {

// The backend's file-system and environment services.
std::unique_ptr<Host> CreateHost();

// The backend's shell for run control. It shows `log` to the user as the log
// grows (it sets log.sink), so `log` must outlive the shell.
std::unique_ptr<Shell> CreateShell(MessageLog& log);

}  // namespace yarshift
