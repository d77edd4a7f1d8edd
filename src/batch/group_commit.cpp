#include "batch/group_commit.h"

#include <set>

namespace yarshift::batch {

namespace {

// A job still to be put in place: it has outputs and nothing failed yet.
bool Pending(const StagedJob& job) {
  return !job.outputs.empty() && job.report.result != Result::kFailed;
}

// Fails the job for the output at `path`; its temporary files are removed.
void FailOutput(StagedJob& job, MessageKind kind, const std::string& path, const char* why) {
  Fail(job.report, kind, path + " " + why);
  job.outputs.clear();
}

void FlushAll(Host& host, std::vector<StagedJob>& group) {
  std::vector<OutputFile*> files;
  for (StagedJob& job : group) {
    for (StagedOutput& output : job.outputs) files.push_back(output.file.get());
  }
  if (files.empty() || host.FlushOutputs(files)) return;
  // Which file failed is not told apart: none of the group is trusted to be
  // on the disk, so none is put in place.
  for (StagedJob& job : group) {
    if (Pending(job)) {
      FailOutput(job, MessageKind::kBatchNotWritten, job.outputs.front().path,
                 "cannot be written, not written");
    }
  }
}

// Puts output `step` (0: the version-3 script, 1: the reference file) of
// every pending job in place, and gives it the time of its script.
void RenameStep(Host& host, std::vector<StagedJob>& group, size_t step) {
  for (StagedJob& job : group) {
    if (!Pending(job) || job.outputs.size() <= step) continue;
    StagedOutput& output = job.outputs[step];
    if (!output.file->Commit(CommitMode::kFlushed)) {
      FailOutput(job, MessageKind::kBatchNotWritten, output.path, "cannot be written, not written");
      continue;
    }
    output.file.reset();
    // Without its time the output is still in place: only the edit check
    // of a later run, which compares the times, has less to go by.
    if (job.scriptTime) host.SetModificationTime(output.path, *job.scriptTime);
  }
}

// Makes the renames of `step` durable in the folders they were made in;
// when that fails, each job with such a rename fails, and nothing more of
// it is put in place.
void SyncStep(Host& host, std::vector<StagedJob>& group, size_t step) {
  std::set<std::string> folders;
  for (const StagedJob& job : group) {
    if (Pending(job) && job.outputs.size() > step) {
      folders.insert(OutputFolder(host, job.outputs[step].path));
    }
  }
  if (folders.empty() || host.SyncFolders({folders.begin(), folders.end()})) return;
  for (StagedJob& job : group) {
    if (!Pending(job) || job.outputs.size() <= step) continue;
    FailOutput(job, MessageKind::kBatchNotDurable, job.outputs[step].path,
               "is in place, but its folder cannot be flushed to the disk");
  }
}

// Records what is now in place and ends the job.
void Finish(const BatchSetup& setup, Host& host, StagedJob& job) {
  if (Pending(job) && setup.manifests && !job.digest.empty()) {
    RecordWritten(setup, host, job.outputs.front().path, job.digest);
  }
  job.outputs.clear();
  job.lock.reset();
  std::string failed;
  if (setup.manifests && !setup.manifests->JobDone(host, job.folder, failed)) {
    Fail(job.report, MessageKind::kBatchFolderNotRecorded,
         failed + " cannot be written: the outputs of its folder are not recorded");
  }
  job.report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - job.start).count();
}

}  // namespace

void CommitGroup(const BatchSetup& setup, Host& host, std::vector<StagedJob>& group) {
  FlushAll(host, group);
  for (size_t step = 0; step < 2; ++step) {
    RenameStep(host, group, step);
    SyncStep(host, group, step);
  }
  for (StagedJob& job : group) Finish(setup, host, job);
}

}  // namespace yarshift::batch
