// The system's own Host, every call handed to it: the Host of most tests,
// and the base of the few that watch or fail one call, which override
// only that.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace yarshift::testing {

// Each object owns a backend of its own. The backend is a separate object, not a base class, so
// overriding a method here changes only calls made through this Host, not what the backend does
// within its other calls.
class SystemHost : public Host {
 public:
  std::string FullPath(std::string_view path) override { return system_->FullPath(path); }
  bool SamePath(std::string_view a, std::string_view b) override { return system_->SamePath(a, b); }
  bool EnvironmentHas(std::string_view name) override { return system_->EnvironmentHas(name); }
  bool RemoveFile(const std::string& path) override { return system_->RemoveFile(path); }
  FileKind KindOf(const std::string& path) override { return system_->KindOf(path); }
  EntryKind EntryKindOf(const std::string& path) override { return system_->EntryKindOf(path); }
  FolderListing ListFolder(const std::string& path) override { return system_->ListFolder(path); }
  bool ModificationTime(const std::string& path, FileTime& time) override {
    return system_->ModificationTime(path, time);
  }
  bool SetModificationTime(const std::string& path, FileTime time) override {
    return system_->SetModificationTime(path, time);
  }
  bool CreateFolders(const std::string& path) override { return system_->CreateFolders(path); }
  std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault) override {
    return system_->OpenInput(path, fault);
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault) override {
    return system_->CreateOutput(path, fault);
  }
  std::unique_ptr<ScriptLock> LockScript(const std::string& path,
                                         const std::function<void()>& onWait) override {
    return system_->LockScript(path, onWait);
  }
  void RemoveTemporaries(const std::string& path) override { system_->RemoveTemporaries(path); }
  // A derived class that fails a call by itself has to override this too, since the backend never
  // saw that failure.
  std::string LastFailure() override { return system_->LastFailure(); }
  // The pointers go on unchanged, so a derived class that wraps its outputs must unwrap them
  // before it calls the backend.
  bool FlushOutputs(const std::vector<OutputFile*>& group) override {
    return system_->FlushOutputs(group);
  }
  bool SyncFolders(const std::vector<std::string>& folders) override {
    return system_->SyncFolders(folders);
  }

 protected:
  // Lets an override reach the real call, past any other overrides of the derived class.
  Host& system() { return *system_; }

 private:
  // Made by the initializer, so it exists before the constructor of a derived class runs.
  std::unique_ptr<Host> system_ = CreateHost();
};

}  // namespace yarshift::testing
