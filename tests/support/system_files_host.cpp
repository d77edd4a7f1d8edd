/*
 * Hands the file calls of SystemFilesHost to a platform Host that all its objects share.
 * Arguments, results and reported faults pass through unchanged. Only the calls defined here go to
 * the backend; path rules such as FullPath are left to the class that derives from this one.
 */
#include "support/system_files_host.h"

#include "platform/platform.h"

namespace yarshift {

namespace {

Host& SystemHost() {
  // Made at the first call and kept until the program ends. C++ guarantees that threads calling at
  // once still create just one.
  static std::unique_ptr<Host> host = CreateHost();
  return *host;
}

}  // namespace

FileKind SystemFilesHost::KindOf(const std::string& path) { return SystemHost().KindOf(path); }

EntryKind SystemFilesHost::EntryKindOf(const std::string& path) {
  return SystemHost().EntryKindOf(path);
}

FolderListing SystemFilesHost::ListFolder(const std::string& path) {
  return SystemHost().ListFolder(path);
}

bool SystemFilesHost::ModificationTime(const std::string& path, FileTime& time) {
  return SystemHost().ModificationTime(path, time);
}

bool SystemFilesHost::SetModificationTime(const std::string& path, FileTime time) {
  return SystemHost().SetModificationTime(path, time);
}

bool SystemFilesHost::CreateFolders(const std::string& path) {
  return SystemHost().CreateFolders(path);
}

std::unique_ptr<InputFile> SystemFilesHost::OpenInput(const std::string& path, OpenFault& fault) {
  return SystemHost().OpenInput(path, fault);
}

std::unique_ptr<OutputFile> SystemFilesHost::CreateOutput(const std::string& path,
                                                          OpenFault& fault) {
  return SystemHost().CreateOutput(path, fault);
}

std::unique_ptr<ScriptLock> SystemFilesHost::LockScript(const std::string& path,
                                                        const std::function<void()>& onWait) {
  return SystemHost().LockScript(path, onWait);
}

// The files of the group reach the same backend that created them in CreateOutput, whichever
// SystemFilesHost object made them.
bool SystemFilesHost::FlushOutputs(const std::vector<OutputFile*>& group) {
  return SystemHost().FlushOutputs(group);
}

bool SystemFilesHost::SyncFolders(const std::vector<std::string>& folders) {
  return SystemHost().SyncFolders(folders);
}

}  // namespace yarshift
