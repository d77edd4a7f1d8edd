// The manifests of a batch run: per folder of outputs, what the batch last
// wrote there (text/manifest.h). Jobs look up and record entries while they
// run; a folder's manifest is written once, whole, after the last job with
// an output in that folder has finished; or, for a run that writes nothing,
// shown as a patch.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "text/manifest.h"

namespace yarshift::batch {

class Manifests {
 public:
  // `writing`: JobDone writes the manifests; else they are only kept, for
  // Patch.
  explicit Manifests(bool writing = true) : writing_(writing) {}

  // Counts one more job whose outputs go to `folder` (OutputFolder, a full
  // path), which patches and messages name `shown` (the folder as the
  // command line named it, for the first job). Called for every job before
  // the jobs start.
  void Expect(const std::string& folder, const std::string& shown);

  // The digest recorded for the output `name` in `folder`, read from the
  // folder's manifest the first time it is asked for.
  std::optional<std::string> Recorded(FileServices& files, const std::string& folder,
                                      const std::string& name);

  // Records that `name` in `folder` now holds the bytes with `digest`.
  void Record(const std::string& folder, const std::string& name, const std::string& digest);

  // Notes that an output of `folder` would be created or would change.
  void NoteChange(const std::string& folder);

  // Ends one job of `folder`. After the last one, writes the folder's
  // manifest when anything was recorded; false (with the manifest's path
  // in `failed`) when it could not be written.
  bool JobDone(FileServices& files, const std::string& folder, std::string& failed);

  // After the last job: a patch (batch/diff.h) that changes each manifest
  // into what a run that writes would write, for every folder where an
  // output would change, in the order of the folders' names.
  std::string Patch();

 private:
  struct Folder {
    int pending = 0;
    std::string shown;
    bool loaded = false;
    bool changed = false;
    bool outputsChange = false;
    std::optional<std::string> bytes;  // the manifest as it was read, if any
    Manifest manifest;
  };
  Folder& Load(FileServices& files, const std::string& folder);

  const bool writing_;
  std::mutex mutex_;
  std::map<std::string, Folder> folders_;
};

}  // namespace yarshift::batch
