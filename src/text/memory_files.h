// Files that a conversion keeps in memory instead of on disk: what it writes
// lands here, and what it reads is taken from here before the disk is asked.
// A batch run converts both phases of a script this way, so that the
// reference file passed between them never touches the disk and a dry run
// writes nothing.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "text/files.h"
#include "text/text_file.h"

namespace yarshift {

// Files as they were at some earlier moment, by full path; a path mapped to
// nullopt did not exist then.
using FrozenFiles = std::map<std::string, std::optional<std::string>>;

struct MemoryFiles {
  // Full path -> the bytes as the file would hold them ("\r\n" line ends).
  std::map<std::string, std::string> files;
  // When set, a path it holds is read as it was then, not as it is now.
  const FrozenFiles* frozen = nullptr;
};

// Opens `path` for reading: from `memory` when it holds the path, else from
// its frozen files when they hold it, else through `files` (also when
// `memory` is null). False when the file is not there or cannot be read.
bool OpenForReading(MemoryFiles* memory, FileServices& files, TextReader& reader,
                    const std::string& path);

// Reads the whole file at `path` as OpenForReading finds it, through the
// text-mode rules; false when it is not there or a read of it failed.
bool ReadWholeText(MemoryFiles* memory, FileServices& files, const std::string& path,
                   std::string& out);

// Opens `path` for writing: into memory when `memory` is set, else through
// `files` (whole or not at all). False when the file cannot be created.
bool OpenForWriting(MemoryFiles* memory, FileServices& files, TextWriter& writer,
                    const std::string& path);

// Closes a writer opened by OpenForWriting; in memory the text becomes the
// file at `path`, replacing an earlier one. False when a write failed.
bool CloseWritten(MemoryFiles* memory, TextWriter& writer, const std::string& path,
                  CommitMode mode = CommitMode::kSynced);

}  // namespace yarshift
