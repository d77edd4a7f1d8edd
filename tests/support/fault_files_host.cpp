#include "support/fault_files_host.h"

#include <algorithm>

#include "support/forwarding_host.h"

namespace yarshift::testing {

namespace {

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FaultOutputFile : public OutputFile {
 public:
  FaultOutputFile(std::unique_ptr<OutputFile> inner, std::string name, FaultPlan& plan)
      : inner_(std::move(inner)), name_(std::move(name)), plan_(plan) {}
  bool Write(const char* data, size_t size) override { return inner_->Write(data, size); }
  bool StartFlush() override { return inner_->StartFlush(); }
  bool Flush() override { return inner_->Flush(); }
  // A failed commit leaves the inner file uncommitted: its destructor
  // removes the temporary file, as a failed rename does.
  bool Commit(CommitMode mode) override {
    if (name_ == plan_.failCommit) return false;
    plan_.Note("commit " + name_ + (mode == CommitMode::kSynced ? " synced" : ""));
    return inner_->Commit(mode);
  }
  OutputFile& inner() { return *inner_; }

 private:
  std::unique_ptr<OutputFile> inner_;
  std::string name_;
  FaultPlan& plan_;
};

// Reads the inner file up to the plan's limit, then fails every read.
class FaultInputFile : public InputFile {
 public:
  FaultInputFile(std::unique_ptr<InputFile> inner, size_t limit)
      : inner_(std::move(inner)), left_(limit) {}
  size_t Read(char* data, size_t size) override {
    if (left_ == 0) {
      Fail("Input/output error");
      return 0;
    }
    size_t got = inner_->Read(data, std::min(size, left_));
    left_ -= got;
    return got;
  }

 private:
  std::unique_ptr<InputFile> inner_;
  size_t left_;
};

class FaultHost : public ForwardingHost {
 public:
  explicit FaultHost(std::shared_ptr<FaultPlan> plan) : plan_(std::move(plan)) {}

  std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault) override {
    std::unique_ptr<InputFile> file = system().OpenInput(path, fault);
    if (!file || plan_->failRead.empty() || FileNameOf(path) != plan_->failRead) return file;
    return std::make_unique<FaultInputFile>(std::move(file), plan_->failReadAfter);
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault) override {
    std::unique_ptr<OutputFile> file = system().CreateOutput(path, fault);
    if (!file) return nullptr;
    return std::make_unique<FaultOutputFile>(std::move(file), FileNameOf(path), *plan_);
  }

  bool FlushOutputs(const std::vector<OutputFile*>& group) override {
    plan_->Note("flush " + std::to_string(group.size()));
    if (plan_->failFlush) return false;
    std::vector<OutputFile*> inner;
    for (OutputFile* file : group) inner.push_back(&static_cast<FaultOutputFile*>(file)->inner());
    return system().FlushOutputs(inner);
  }

  bool SyncFolders(const std::vector<std::string>& folders) override {
    if (plan_->failFolders) return false;
    plan_->Note("folders " + std::to_string(folders.size()));
    return system().SyncFolders(folders);
  }

 private:
  std::shared_ptr<FaultPlan> plan_;
};

}  // namespace

void FaultPlan::Note(std::string event) {
  std::lock_guard<std::mutex> lock(mutex);
  events.push_back(std::move(event));
}

std::unique_ptr<Host> CreateFaultHost(std::shared_ptr<FaultPlan> plan) {
  return std::make_unique<FaultHost>(std::move(plan));
}

}  // namespace yarshift::testing
