// The files the program reads and writes, as the system gives them: inputs
// that are regular files, outputs written whole or not at all, and the lock
// of a script. The system backends implement them (through their Host);
// the text files of text_file.h read and write through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yarshift {

// The name of the temporary file that an output named `name` (a file name,
// no folder) is written to before it is put in place: the program's own by
// its form, so that a later run of the same script can tell one that a
// killed run left and remove it.
inline constexpr std::string_view kTemporarySuffix = ".yarshift-tmp";

// The temporary name without its suffix. A name too long to carry whole
// is cut and followed by a digest of all of it, so that the temporary's
// name, with room for a number of its own, stays within the 255 bytes of a
// file name wherever the output's own name does.
inline std::string TemporaryStem(std::string_view name) {
  constexpr size_t kLimit = 240 - kTemporarySuffix.size();  // 7 bytes more for a number
  if (1 + name.size() <= kLimit) return "." + std::string(name);
  uint32_t digest = 2166136261u;
  for (char c : name) digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string stem = "." + std::string(name.substr(0, kLimit - 10)) + "~";
  for (int shift = 28; shift >= 0; shift -= 4) stem += kHex[(digest >> shift) & 15];
  return stem;
}

inline std::string TemporaryName(std::string_view name) {
  return TemporaryStem(name) + std::string(kTemporarySuffix);
}

// The outputs of a script, each beside it with the script's base name: the
// version-3 script, the reference file and the first phase's reference file.
inline constexpr const char* kScriptOutputExtensions[] = {"ya3", "ini", "in_"};

// What a path names, links followed.
enum class FileKind { kMissing, kRegular, kDirectory, kOther };

// What a name itself is, a link not followed: a link (a symbolic link, or
// a junction on Windows) is kLink whatever it points to, or whether it
// points anywhere.
enum class EntryKind { kMissing, kRegular, kDirectory, kLink, kOther };

// One name of a folder, as a listing gives it.
struct FolderEntry {
  std::string name;  // UTF-8, without the folder
  EntryKind kind;
};

// The names of one folder. A folder read only in part (it vanished, or the
// system failed half-way) keeps the names read before the failure.
struct FolderListing {
  std::vector<FolderEntry> entries;  // without "." and ".."
  // The system's reason ("Permission denied") when the folder, or the rest
  // of it, could not be read; empty when all of it was.
  std::string failure;
  // The system's reason for each name left out because it cannot be told
  // as text (one that is no valid UTF-16 on Windows).
  std::vector<std::string> unreadableNames;
};

// A file's last modification time, in the system's own ticks
// (nanoseconds since 1970 on POSIX, 100 nanoseconds since 1601 on
// Windows): later is larger; compared and copied only among files of the
// same system.
using FileTime = int64_t;

// Why a file could not be opened.
enum class OpenFault {
  kNone,
  kMissing,     // nothing at the path
  kDirectory,   // a directory
  kNotRegular,  // a FIFO, device or socket: never opened for blocking I/O
  kFailed,      // there, but it cannot be opened or created (permission, ...)
};

// A file opened for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads at most `size` bytes into `data`; returns how many, 0 at the end
  // of the file or after a read error, which Failed() tells apart.
  virtual size_t Read(char* data, size_t size) = 0;
  // True once a read failed: the 0 it returned was no end of the file.
  bool Failed() const { return failed_; }
  // The system's reason for the failed read ("Input/output error"), empty
  // when it gave none.
  const std::string& Failure() const { return failure_; }

 protected:
  // Records a failed read, for the backends.
  void Fail(std::string reason) {
    failed_ = true;
    failure_ = std::move(reason);
  }

 private:
  bool failed_ = false;
  std::string failure_;
};

// Whether a file is flushed to the disk before it is put in place: every
// file a user keeps is; a file that only hands data from one process to
// the next, and that no run reads after a crash, need not be. A file of a
// group was flushed with its group already (FileServices::FlushOutputs)
// and is only put in place.
enum class CommitMode { kSynced, kUnsynced, kFlushed };

// A file written whole or not at all: the bytes go to a new temporary file in
// the target's folder, which Commit renames over the target. Whatever stood
// at the target name (a file, a link) stays as it was until then, and a link
// is replaced, never written through.
class OutputFile {
 public:
  // Removes the temporary file unless Commit succeeded.
  virtual ~OutputFile() = default;
  // False when the bytes could not be written (disk full, ...); the file
  // then cannot be committed.
  virtual bool Write(const char* data, size_t size) = 0;
  // Flushes the temporary file to the disk (kSynced) and renames it over
  // the target. False when any write, the flush or the rename failed: the
  // temporary file is removed and the target is untouched.
  virtual bool Commit(CommitMode mode) = 0;
  // The two halves of the flush, for a group of files made durable
  // together: StartFlush asks the system to begin writing the file to the
  // disk and returns at once; Flush waits until the file's bytes and
  // everything needed to read them back are on the disk. False when a write
  // or the flush failed; either way the file is still to be committed (or
  // dropped).
  virtual bool StartFlush() { return true; }
  virtual bool Flush() = 0;
  // True for a file kept in memory, whose writes cost no wait for the
  // system: its writer hands its blocks over without a thread.
  virtual bool InMemory() const { return false; }
};

// The exclusive right to convert one script, held until destroyed.
class ScriptLock {
 public:
  virtual ~ScriptLock() = default;
};

// The services themselves. A FileServices without files (a test's Host)
// keeps the defaults, which find nothing and refuse everything; the system
// backends override them all.
//
// Threads: one object serves one thread at a time (the batch gives each of
// its threads an object of its own, and LastFailure tells the calling
// thread's last refusal). The system backends' objects share nothing that
// changes, so several of them may be called from several threads at once,
// on the same files and folders; what those calls do to the same file is
// what the system makes of it (the script's lock is what keeps two
// conversions of one script apart).
class FileServices {
 public:
  virtual ~FileServices() = default;

  // What `path` names, links followed.
  virtual FileKind KindOf(const std::string& path);
  // What the name `path` itself is, a link not followed: a dangling link
  // is kLink; kMissing when nothing is there, or the name cannot be looked
  // at.
  virtual EntryKind EntryKindOf(const std::string& path);
  // The names of the folder `path`, each with its EntryKind: a link to a
  // folder is listed as kLink and never entered, so a walk built on this
  // cannot loop. A folder that cannot be read has the reason in
  // `failure`; nothing is left out without a reason.
  virtual FolderListing ListFolder(const std::string& path);
  // The modification time of the file at `path` (links followed); false
  // when it cannot be told.
  virtual bool ModificationTime(const std::string& path, FileTime& time);
  // Gives the file at `path` the modification time `time`; false when it
  // could not.
  virtual bool SetModificationTime(const std::string& path, FileTime time);
  // Creates the folder `path` and every missing folder above it; true when
  // it is a folder afterwards (it may have been one already). An empty
  // path is the current folder.
  virtual bool CreateFolders(const std::string& path);
  // Opens a regular file for reading. Anything else is refused without a
  // blocking open: null, with the reason in `fault`.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path, OpenFault& fault);
  // Starts writing `path` whole-or-nothing (see OutputFile). Refused (null,
  // the reason in `fault`) when the target name holds something that is no
  // regular file and no link, or when no temporary file can be made beside it.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path, OpenFault& fault);
  // Takes the exclusive lock of conversions of the script at `path`, shared
  // by every process and every name of the same file. It covers the names
  // the script's outputs are made of, not only the file: scripts whose
  // names differ only in the case of the extension "yar" (a.yar, a.YAR),
  // which write the same outputs, share it. When another run holds it,
  // `onWait` is called once, before the wait, and the call waits until it
  // is free. Null when the script cannot be opened as a regular file:
  // there is nothing to convert and so nothing to guard.
  virtual std::unique_ptr<ScriptLock> LockScript(const std::string& path,
                                                 const std::function<void()>& onWait);
  // Removes the temporary files (TemporaryName) of the script's outputs
  // beside the script at `path`, which a run that was killed left. Only a
  // run that holds the script's lock may call it: no other run can be
  // writing them then.
  virtual void RemoveTemporaries(const std::string& path);
  // The system's reason for the last refused OpenInput or CreateOutput of
  // these services ("Permission denied", ...), empty when it gave none.
  virtual std::string LastFailure() { return std::string(); }
  // Makes every file of `group` (written, none committed yet) durable in one
  // pass, each then committed with CommitMode::kFlushed: the system is asked
  // to write them all before the first is waited for, so the group costs
  // about one flush of the disk instead of one per file. False when any of
  // them could not be flushed.
  virtual bool FlushOutputs(const std::vector<OutputFile*>& group);
  // Makes the names in each of `folders` (the renames of a group) durable,
  // where the system needs that asked for, in one pass; an empty folder is
  // the current one. False when it could not be done for any of them.
  virtual bool SyncFolders(const std::vector<std::string>& folders);
};

inline void FileServices::RemoveTemporaries(const std::string&) {}

// `path` for a message about a file that `files` just refused with
// `fault`, followed by the system's reason when the message cannot say it
// itself (" (Permission denied)", " (Read-only file system)"): a missing
// file, or one that is no regular file, has its own message.
inline std::string WithReason(FileServices& files, OpenFault fault, const std::string& path) {
  if (fault != OpenFault::kFailed && fault != OpenFault::kDirectory) return path;
  std::string reason = files.LastFailure();
  return reason.empty() ? path : path + " (" + reason + ")";
}

// `path` for a message about a file whose read failed, followed by the
// system's `reason` (" (Input/output error)") when it gave one.
inline std::string WithReadFailure(const std::string& path, const std::string& reason) {
  return reason.empty() ? path : path + " (" + reason + ")";
}

inline FileKind FileServices::KindOf(const std::string&) { return FileKind::kMissing; }

inline EntryKind FileServices::EntryKindOf(const std::string&) { return EntryKind::kMissing; }

inline FolderListing FileServices::ListFolder(const std::string&) {
  FolderListing listing;
  listing.failure = "No such file or directory";
  return listing;
}

inline bool FileServices::ModificationTime(const std::string&, FileTime&) { return false; }

inline bool FileServices::SetModificationTime(const std::string&, FileTime) { return false; }

inline bool FileServices::CreateFolders(const std::string&) { return false; }

inline std::unique_ptr<InputFile> FileServices::OpenInput(const std::string&, OpenFault& fault) {
  fault = OpenFault::kMissing;
  return nullptr;
}

inline std::unique_ptr<OutputFile> FileServices::CreateOutput(const std::string&,
                                                              OpenFault& fault) {
  fault = OpenFault::kFailed;
  return nullptr;
}

inline std::unique_ptr<ScriptLock> FileServices::LockScript(const std::string&,
                                                            const std::function<void()>&) {
  return nullptr;
}

inline bool FileServices::FlushOutputs(const std::vector<OutputFile*>& group) {
  bool ok = true;
  for (OutputFile* file : group) ok = file->StartFlush() && ok;
  for (OutputFile* file : group) ok = file->Flush() && ok;
  return ok;
}

inline bool FileServices::SyncFolders(const std::vector<std::string>&) { return false; }

}  // namespace yarshift
