// The manifests of a batch run: per folder of outputs, what the batch last
// wrote there (text/manifest.h). Jobs look up and record entries while they
// run; a folder's manifest is written once, whole, after the last job with
// an output in that folder has finished.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "text/manifest.h"

namespace yarshift::batch {

class Manifests {
 public:
  // Counts one more job whose outputs go to `folder` (with its trailing
  // separator). Called for every job before the jobs start.
  void Expect(const std::string& folder);

  // The digest recorded for the output `name` in `folder`, read from the
  // folder's manifest the first time it is asked for.
  std::optional<std::string> Recorded(FileServices& files, const std::string& folder,
                                      const std::string& name);

  // Records that `name` in `folder` now holds the bytes with `digest`.
  void Record(const std::string& folder, const std::string& name, const std::string& digest);

  // Ends one job of `folder`. After the last one, writes the folder's
  // manifest when anything was recorded; false (with the manifest's path
  // in `failed`) when it could not be written.
  bool JobDone(FileServices& files, const std::string& folder, std::string& failed);

 private:
  struct Folder {
    int pending = 0;
    bool loaded = false;
    bool changed = false;
    Manifest manifest;
  };
  Folder& Load(FileServices& files, const std::string& folder);

  std::mutex mutex_;
  std::map<std::string, Folder> folders_;
};

}  // namespace yarshift::batch
