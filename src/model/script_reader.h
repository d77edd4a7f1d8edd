// The script being converted, read as ReadLine reads a text file, with the
// head of each line already read and its statement selected (SelectLine).
// The lines are read in batches; once a script proves longer than one
// batch, the batches after it are read and selected on a thread of the
// reader's own while the conversion takes the lines before them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/definitions.h"
#include "text/files.h"
#include "text/text_file.h"

namespace yarshift {

class ScriptReader {
 public:
  // Selects with `defs`, which must outlive the reader and stay unchanged
  // while a script is open.
  explicit ScriptReader(const Definitions& defs);
  ~ScriptReader();
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  // Opens `path` for reading through `files`; false when it cannot be
  // opened or is no regular file (fault() says which).
  bool Open(FileServices& files, const std::string& path);
  // Reads from an in-memory text instead of a file (tests, fuzzing); it is
  // never read ahead.
  void OpenText(std::string text);
  bool IsOpen() const { return open_; }
  // Whether a long script is read ahead on a thread of its own (the
  // default). A program that bounds its threads itself switches it off.
  void SetReadAhead(bool on) { readAhead_ = on; }
  // Whether the conversion may start threads of its own beside it.
  bool ReadsAhead() const { return readAhead_; }
  // Stops reading; the lines not taken yet are dropped.
  void Close();
  // Why the last Open failed.
  OpenFault fault() const { return fault_; }

  // As ReadLine: the next line into `line`, `cursor` at its first
  // non-blank character; the length from the cursor to the end of the
  // line, or -1 at the end of the script (line empty, cursor 0).
  int Read(std::string& line, int& cursor);
  // As Read, but `line` views the line where the reader holds it, with no
  // copy: the view stays valid until the next Read or Close.
  int Read(std::string_view& line, int& cursor);
  // True once Read returned -1 because a read of the file failed, not at
  // its end: the lines before are all there were to be had. Failure() is
  // the system's reason, if any.
  bool ReadFailed() const { return readFailed_; }
  const std::string& Failure() const { return failure_; }
  // The head of the line read last, as SelectLine reads it from its
  // cursor; only for a line whose first character after the cursor is
  // neither NUL nor ";" (any other line is no statement and is not read).
  const LineSelection& selection() const { return selection_; }
  // Where the line read last was cut at a NUL that had text after it (the
  // text ends at the NUL: what follows is lost), or -1.
  int DroppedAt() const { return dropped_; }
  // True when the script's first line was cut at a NUL beside its first
  // character: UTF-16 text without its byte-order mark, whose every line
  // holds NULs.
  bool LooksUtf16() const { return looksUtf16_; }

 private:
  struct Batch;
  struct Ahead;
  // The next batch into current_: from the thread, or read here.
  void NextBatch();
  // -1, the end of the lines, with the failed read of the last batch.
  int EndOfScript();

  const Definitions& defs_;
  bool open_ = false;
  bool readAhead_ = true;
  OpenFault fault_ = OpenFault::kNone;
  std::unique_ptr<Ahead> ahead_;  // the file and, once started, the thread
  std::unique_ptr<Batch> current_;
  size_t taken_ = 0;  // lines of current_ read already
  bool readFailed_ = false;
  std::string failure_;
  LineSelection selection_;
  int dropped_ = -1;
  int64_t linesRead_ = 0;
  bool looksUtf16_ = false;
};

// ScriptReader::Read under the name every line reader has.
inline int ReadLine(std::string& line, ScriptReader& reader, int& cursor) {
  return reader.Read(line, cursor);
}
inline int ReadLine(std::string_view& line, ScriptReader& reader, int& cursor) {
  return reader.Read(line, cursor);
}

}  // namespace yarshift
