/*
 * Builds a Host that passes its calls to the system's and breaks in where the FaultPlan says.
 * FaultHost refuses, throws or fails by itself, and wraps the files it opens: each output in a
 * FaultOutputFile, an input in a FaultInputFile only when the plan names it. The wrapped outputs
 * go back to the plan for every write and commit, so its counts and events span all outputs of the
 * hosts that share it.
 */
#include "support/fault_files_host.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "support/forwarding_host.h"

namespace yarshift::testing {

namespace {

// Cuts at the last slash of either kind, so a plan's file name matches in whatever folder the file
// lies; a path without a slash is the name itself.
std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FaultOutputFile : public OutputFile {
 public:
  // Keeps a bare reference to the plan, unlike the host, which shares its ownership: the plan must
  // outlive the file.
  FaultOutputFile(std::unique_ptr<OutputFile> inner, std::string name, FaultPlan& plan)
      : inner_(std::move(inner)), name_(std::move(name)), plan_(plan) {}
  bool Write(const char* data, size_t size) override {
    // The plan is asked first, so a write it refuses leaves nothing in the inner file.
    return plan_.TakeWrite(name_, size) && inner_->Write(data, size);
  }
  bool StartFlush() override { return inner_->StartFlush(); }
  bool Flush() override { return inner_->Flush(); }
  // A failed commit leaves the inner file uncommitted: its destructor
  // removes the temporary file, as a failed rename does.
  bool Commit(CommitMode mode) override {
    if (name_ == plan_.failCommit) return false;
    // Noted before the inner commit runs: the event records the attempt, not its success.
    plan_.Note("commit " + name_ + (mode == CommitMode::kSynced ? " synced" : ""));
    return inner_->Commit(mode);
  }
  OutputFile& inner() { return *inner_; }

 private:
  std::unique_ptr<OutputFile> inner_;
  std::string name_;
  FaultPlan& plan_;
};

// Reads the inner file up to the plan's limit, then fails every read; each
// read first waits `delay`.
class FaultInputFile : public InputFile {
 public:
  FaultInputFile(std::unique_ptr<InputFile> inner, size_t limit, std::chrono::milliseconds delay)
      : inner_(std::move(inner)), left_(limit), delay_(delay) {}
  size_t Read(char* data, size_t size) override {
    if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
    // With a limit of 5 and reads of 4 bytes, the reads give 4 bytes, then 1, and the third one
    // fails. A limit of 0 fails the first read.
    if (left_ == 0) {
      Fail("Input/output error");
      return 0;
    }
    // Asking for no more than `left_` keeps the subtraction below from wrapping around.
    size_t got = inner_->Read(data, std::min(size, left_));
    left_ -= got;
    return got;
  }

 private:
  std::unique_ptr<InputFile> inner_;
  size_t left_;
  std::chrono::milliseconds delay_;
};

class FaultHost : public SystemHost {
 public:
  explicit FaultHost(std::shared_ptr<FaultPlan> plan) : plan_(std::move(plan)) {}

  std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault) override {
    const std::string name = FileNameOf(path);
    if (Refused(name, plan_->refuseOpen, fault)) return nullptr;
    std::unique_ptr<InputFile> file = system().OpenInput(path, fault);
    const bool failing = name == plan_->failRead, slow = name == plan_->slowRead;
    if (!file || (!failing && !slow)) return file;
    // One file may be both failing and slow. A file that is only slow gets a limit of SIZE_MAX,
    // which no test file reaches.
    return std::make_unique<FaultInputFile>(std::move(file),
                                            failing ? plan_->failReadAfter : SIZE_MAX,
                                            slow ? plan_->readDelay : std::chrono::milliseconds(0));
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault) override {
    const std::string name = FileNameOf(path);
    if (Refused(name, plan_->refuseCreate, fault)) return nullptr;
    std::unique_ptr<OutputFile> file = system().CreateOutput(path, fault);
    if (!file) return nullptr;
    // Wrapped even when the plan does not name it: writes are counted over all outputs, and
    // FlushOutputs casts each file of a group to this type.
    return std::make_unique<FaultOutputFile>(std::move(file), name, *plan_);
  }

  std::unique_ptr<ScriptLock> LockScript(const std::string& path,
                                         const std::function<void()>& onWait) override {
    std::string name = FileNameOf(path);
    // Only the last extension is cut off: "a.b.txt" is compared as "a.b", and a name without a dot
    // is compared whole.
    if (!plan_->lockThrows.empty() && name.substr(0, name.rfind('.')) == plan_->lockThrows) {
      throw std::runtime_error("the lock broke");
    }
    return system().LockScript(path, onWait);
  }

  std::string LastFailure() override {
    // The system knows nothing of a refusal made here, so its own text would describe some other
    // failure.
    return refused_ ? "Permission denied" : system().LastFailure();
  }

  bool FlushOutputs(const std::vector<OutputFile*>& group) override {
    // Noted before the plan can fail it, so a failed group flush is in the events too; a failed
    // folder flush below is not.
    plan_->Note("flush " + std::to_string(group.size()));
    if (plan_->failFlush) return false;
    std::vector<OutputFile*> inner;
    // The cast is unchecked: the group may hold only outputs that CreateOutput of a FaultHost
    // made. Unwrapping them hands the system the files it created itself.
    for (OutputFile* file : group) inner.push_back(&static_cast<FaultOutputFile*>(file)->inner());
    return system().FlushOutputs(inner);
  }

  bool SyncFolders(const std::vector<std::string>& folders) override {
    if (plan_->failFolders) return false;
    plan_->Note("folders " + std::to_string(folders.size()));
    return system().SyncFolders(folders);
  }

 private:
  // True when the plan refuses `name` (its `refused` file): `fault` says so.
  bool Refused(const std::string& name, const std::string& refused, OpenFault& fault) {
    // Set anew by every opening and creation, so one that passes clears an earlier refusal. An
    // empty `refused` refuses nothing.
    refused_ = !refused.empty() && name == refused;
    if (refused_) fault = OpenFault::kFailed;
    return refused_;
  }

  std::shared_ptr<FaultPlan> plan_;
  bool refused_ = false;  // the last refusal was the plan's
};

}  // namespace

void FaultPlan::Note(std::string event) {
  std::lock_guard<std::mutex> lock(mutex);
  events.push_back(std::move(event));
}

bool FaultPlan::TakeWrite(const std::string& name, size_t size) {
  std::lock_guard<std::mutex> lock(mutex);
  // A write that finds no room still counts towards `failWrite`, but takes no bytes. With a room
  // of 10, writes of 6, 5 and 4 bytes pass, fail (11 > 10) and pass (10).
  ++writes_;
  const bool room = written_ + size <= diskRoom;
  if (room) written_ += size;
  if (room && writes_ != failWrite) return true;
  // Appended directly, not through Note, which would lock the mutex this thread already holds.
  events.push_back("write failed " + name);
  return false;
}

std::unique_ptr<Host> CreateFaultHost(std::shared_ptr<FaultPlan> plan) {
  return std::make_unique<FaultHost>(std::move(plan));
}

}  // namespace yarshift::testing
