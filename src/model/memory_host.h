// A Host whose files stay in memory: what a conversion writes through it
// lands in memory, and what it reads is taken from memory first, then from
// the files frozen at an earlier moment, then from the Host beneath. A
// batch run converts both phases of a script this way, so that the
// reference file passed between them never touches the disk and a dry run
// writes nothing.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "model/host.h"

namespace yarshift {

// Files as they were at some earlier moment, by full path; a path mapped to
// nullopt did not exist then.
using FrozenFiles = std::map<std::string, std::optional<std::string>>;

// Used by one conversion at a time (the phases of one request follow each
// other); the Host beneath may be shared with other threads as far as its
// own contract allows.
class MemoryHost : public Host {
 public:
  // Reads what `base` and `frozen` (which may be null) hold; both must
  // outlive this object.
  explicit MemoryHost(Host& base, const FrozenFiles* frozen = nullptr)
      : base_(base), frozen_(frozen) {}

  // Full path -> the bytes as the file would hold them ("\r\n" line ends):
  // every output committed through this Host.
  std::map<std::string, std::string> files;

  // Memory first, then the frozen files, then the base: a path frozen as
  // missing is missing, whatever is there now.
  FileKind KindOf(const std::string& path) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault) override;
  // Into memory, where Commit puts the bytes at `path`, replacing what was
  // there; nothing is created on the disk. An empty path is refused.
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault) override;
  std::string LastFailure() override;
  // Takes the path out of memory; the disk is never touched. False when
  // memory did not hold it.
  bool RemoveFile(const std::string& path) override;
  // Every output of this Host is in memory: nothing to make durable.
  bool FlushOutputs(const std::vector<OutputFile*>& group) override;
  bool SyncFolders(const std::vector<std::string>& folders) override;

  // The rest is the base's. A virtual added to Host or FileServices is
  // forwarded here too, unless it writes: then memory answers it.
  std::string FullPath(std::string_view path) override { return base_.FullPath(path); }
  bool SamePath(std::string_view a, std::string_view b) override { return base_.SamePath(a, b); }
  bool EnvironmentHas(std::string_view name) override { return base_.EnvironmentHas(name); }
  std::unique_ptr<ScriptLock> LockScript(const std::string& path,
                                         const std::function<void()>& onWait) override {
    return base_.LockScript(path, onWait);
  }
  // A run in memory writes no temporary file beside the script, and leaves
  // those of others alone.
  void RemoveTemporaries(const std::string&) override {}
  // A name memory or the frozen files know is a regular file, or nothing.
  EntryKind EntryKindOf(const std::string& path) override;
  FolderListing ListFolder(const std::string& path) override { return base_.ListFolder(path); }
  bool ModificationTime(const std::string& path, FileTime& time) override {
    return base_.ModificationTime(path, time);
  }
  // Files in memory keep no times and need no folders.
  bool SetModificationTime(const std::string&, FileTime) override { return false; }
  bool CreateFolders(const std::string&) override { return true; }

 private:
  // The text memory or the frozen files hold for `path`: set with
  // `*found` true, or null with `*found` true for a path frozen as missing;
  // `*found` false when neither knows the path.
  const std::string* Known(const std::string& path, bool* found) const;

  Host& base_;
  const FrozenFiles* frozen_;
  bool ownRefusal_ = false;  // the last refusal was this Host's, not the base's
};

}  // namespace yarshift
