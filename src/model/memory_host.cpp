/*
 * Answers file requests from memory where it can and passes the others to the Host beneath.
 * Lookups go through Known, which tries the written files, then the frozen ones; only a path
 * neither knows reaches the base. Outputs gather their bytes privately and enter the written files
 * at Commit, so a later read through the same Host finds them.
 */
#include "model/memory_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace yarshift {

namespace {

// Reads a copy of a text held in memory.
class MemoryInput : public InputFile {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  // Hands out at most what is left, so a text of 10 bytes read 4 at a time gives 4, 4, 2 and then
  // 0, which marks the end.
  size_t Read(char* data, size_t size) override {
    size_t count = std::min(size, bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

// Collects the bytes, which Commit puts in the memory files at `path`.
class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(std::map<std::string, std::string>& files, std::string path)
      : files_(files), path_(std::move(path)) {}
  bool Write(const char* data, size_t size) override {
    bytes_.append(data, size);
    return true;
  }
  // Until this runs, readers of the path still get what was there before, and an output dropped
  // without it leaves no trace. The bytes are moved out, so it is meant to be the last step.
  bool Commit(CommitMode) override {
    files_[path_] = std::move(bytes_);
    return true;
  }
  bool Flush() override { return true; }
  bool InMemory() const override { return true; }

 private:
  // The map belongs to the MemoryHost, which must therefore outlive its outputs.
  std::map<std::string, std::string>& files_;
  std::string path_;
  std::string bytes_;
};

}  // namespace

// The pointer leads into one of the maps, so it holds only until that entry is replaced or
// removed.
const std::string* MemoryHost::Known(const std::string& path, bool* found) const {
  *found = true;
  auto written = files.find(path);
  if (written != files.end()) return &written->second;
  if (frozen_) {
    auto frozen = frozen_->find(path);
    // A frozen nullopt returns null while `*found` stays true, which keeps callers from asking the
    // base about a file that may have appeared since.
    if (frozen != frozen_->end()) return frozen->second ? &*frozen->second : nullptr;
  }
  *found = false;
  return nullptr;
}

FileKind MemoryHost::KindOf(const std::string& path) {
  bool found = false;
  const std::string* text = Known(path, &found);
  if (!found) return base_.KindOf(path);
  return text ? FileKind::kRegular : FileKind::kMissing;
}

EntryKind MemoryHost::EntryKindOf(const std::string& path) {
  bool found = false;
  const std::string* text = Known(path, &found);
  if (!found) return base_.EntryKindOf(path);
  return text ? EntryKind::kRegular : EntryKind::kMissing;
}

std::unique_ptr<InputFile> MemoryHost::OpenInput(const std::string& path, OpenFault& fault) {
  bool found = false;
  const std::string* text = Known(path, &found);
  // Notes who answered this open, so that LastFailure does not report an older failure of the base
  // for a path settled here.
  ownRefusal_ = found;
  if (!found) return base_.OpenInput(path, fault);
  if (!text) {
    fault = OpenFault::kMissing;
    return nullptr;
  }
  fault = OpenFault::kNone;
  // The reader gets its own copy, so a Commit to the same path while it is open does not disturb
  // it.
  return std::make_unique<MemoryInput>(*text);
}

std::unique_ptr<OutputFile> MemoryHost::CreateOutput(const std::string& path, OpenFault& fault) {
  ownRefusal_ = true;
  if (path.empty()) {
    fault = OpenFault::kFailed;
    return nullptr;
  }
  fault = OpenFault::kNone;
  return std::make_unique<MemoryOutput>(files, path);
}

std::string MemoryHost::LastFailure() { return ownRefusal_ ? std::string() : base_.LastFailure(); }

// Only the written entry goes: a path also frozen or present in the base is seen there again
// afterwards.
bool MemoryHost::RemoveFile(const std::string& path) { return files.erase(path) != 0; }

bool MemoryHost::FlushOutputs(const std::vector<OutputFile*>& group) {
  return FileServices::FlushOutputs(group);
}

bool MemoryHost::SyncFolders(const std::vector<std::string>&) { return true; }

}  // namespace yarshift
