// What the program's entry point needs from a platform backend. The POSIX
// and Win32 backends each provide these; the rest of the program sees only
// Host and Shell.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "log/message_log.h"
#include "model/host.h"

namespace yarshift {

// The backend's file-system and environment services.
std::unique_ptr<Host> CreateHost();

// The backend's shell for run control. It shows `log` to the user as the log
// grows (it sets log.sink), so `log` must outlive the shell.
std::unique_ptr<Shell> CreateShell(MessageLog& log);

// Where a program of this system looks for the shipped definitions file when
// none is named, the most wanted place first; `besideProgram` is Yarshift.dat
// in the program's own folder. Every program with a default definitions file
// chooses among these (ChooseDefinitionsPlace in app/run_control.h); the
// shell's DefinitionsPlaces returns them.
std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram);

}  // namespace yarshift
