/*
 * Keeps one entry per output folder behind a single mutex, so that jobs on several threads share
 * what is recorded. The first look-up fills an entry from disk, Record alters it, and it leaves as
 * a file through JobDone or as a diff through Patch. Each Expect needs its own JobDone.
 */
#include "batch/manifests.h"

#include "batch/diff.h"
#include "batch/job.h"

namespace yarshift::batch {

void Manifests::Expect(const std::string& folder, const std::string& shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  Folder& entry = folders_[folder];
  if (entry.pending++ == 0) entry.shown = shown;
}

// Takes no lock itself: the caller must already hold mutex_, which one thread cannot lock twice.
Manifests::Folder& Manifests::Load(FileServices& files, const std::string& folder) {
  Folder& entry = folders_[folder];
  if (!entry.loaded) {
    // Set before the read, so a manifest that cannot be read is tried once and then counts as
    // empty, with `bytes` unset.
    entry.loaded = true;
    std::string bytes;
    if (ReadFileBytes(files, folder + kManifestName, bytes)) {
      entry.manifest = ParseManifest(bytes);
      entry.bytes = std::move(bytes);
    }
  }
  return entry;
}

std::optional<std::string> Manifests::Recorded(FileServices& files, const std::string& folder,
                                               const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return RecordedDigest(Load(files, folder).manifest, name);
}

void Manifests::Record(const std::string& folder, const std::string& name,
                       const std::string& digest) {
  std::lock_guard<std::mutex> lock(mutex_);
  Folder& entry = folders_[folder];
  // Recording is only ever done after a look-up, which loaded the folder.
  std::string& recorded = entry.manifest.digests[name];
  // An equal digest leaves `changed` alone, which spares JobDone a rewrite.
  if (recorded == digest) return;
  recorded = digest;
  entry.changed = true;
}

void Manifests::NoteChange(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folders_[folder].outputsChange = true;
}

bool Manifests::JobDone(FileServices& files, const std::string& folder, std::string& failed) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = folders_.find(folder);
  // With three jobs expected, `pending` goes 2, 1, 0: only the third call gets past this line, and
  // only if a digest changed.
  if (found == folders_.end() || --found->second.pending > 0 || !found->second.changed) return true;
  // `changed` stays set here, because Patch picks its folders by it.
  if (!writing_) return true;
  found->second.changed = false;
  if (WriteManifest(files, folder + kManifestName, found->second.manifest)) return true;
  failed = found->second.shown + kManifestName;
  return false;
}

std::string Manifests::Patch() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string patch;
  for (const auto& [folder, entry] : folders_) {
    // Where no output changes, the patch stays empty, as the exit status
    // says; the next run that writes records what is there.
    if (!entry.changed || !entry.outputsChange) continue;
    patch += UnifiedDiff(entry.bytes.value_or(""), FormatManifest(entry.manifest),
                         entry.shown + kManifestName, !entry.bytes);
  }
  return patch;
}

}  // namespace yarshift::batch
