// A Host base whose files are the system's: opening, writing
// whole-or-nothing and locking go to the platform backend, so that tests
// with their own path rules still read and write real files.
#pragma once

#include "model/host.h"

namespace yarshift {

class SystemFilesHost : public Host {
 public:
  FileKind KindOf(const std::string& path) override;
  EntryKind EntryKindOf(const std::string& path) override;
  FolderListing ListFolder(const std::string& path) override;
  bool ModificationTime(const std::string& path, FileTime& time) override;
  bool SetModificationTime(const std::string& path, FileTime time) override;
  bool CreateFolders(const std::string& path) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault) override;
  std::unique_ptr<ScriptLock> LockScript(const std::string& path,
                                         const std::function<void()>& onWait) override;
  bool FlushOutputs(const std::vector<OutputFile*>& group) override;
  bool SyncFolders(const std::vector<std::string>& folders) override;
};

}  // namespace yarshift
