// The batch program: many scripts converted in one process, in parallel.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "model/host.h"

namespace yarshift::batch {

// The whole run for `arguments` (the command line after the program name).
// `makeHost` gives each conversion thread a Host of its own; `in` is read for
// "--files-from -"; the report goes to `out` and `err`. Returns the exit status (an ExitStatus).
int RunBatch(const std::vector<std::string>& arguments,
             const std::function<std::unique_ptr<Host>()>& makeHost, BatchSystem& system,
             std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace yarshift::batch
