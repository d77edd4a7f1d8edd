// Text files as every file of the program is read and written, the same on
// every platform: on reading a UTF-8 byte-order mark at the start is
// skipped, a "\r" directly before "\n" is dropped and a Ctrl+Z ends the
// input; on writing every "\n" becomes "\r\n". The output of
// a conversion is therefore byte-identical wherever it runs.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "text/files.h"

namespace yarshift {

class TextReader {
 public:
  TextReader() = default;
  // Opens `path` for reading through `files`; false when it cannot be
  // opened or is no regular file (fault() says which).
  bool Open(FileServices& files, const std::string& path);
  // Reads from an in-memory text instead of a file (tests, fuzzing).
  void OpenText(std::string text);
  bool IsOpen() const { return file_ != nullptr || memory_; }
  void Close();
  // Why the last Open failed.
  OpenFault fault() const { return fault_; }

  // Appends characters of the next line to `out`, up to and including its
  // "\n", at most `limit` characters. Returns false when nothing could be
  // read (end of input).
  bool ReadPiece(std::string& out, size_t limit);

 private:
  int Next();  // next character after the text-mode translation, or EOF
  int Raw();
  bool Fill();  // false when no further byte can be had
  std::unique_ptr<InputFile> file_;
  OpenFault fault_ = OpenFault::kNone;
  bool memory_ = false;
  // The bytes not yet taken: the whole text in memory mode, else the last
  // block read from the file.
  std::string buffer_;
  size_t bufferPos_ = 0;
  int pushed_ = EOF - 1;  // a character read ahead, or none
  bool ended_ = false;
};

class TextWriter {
 public:
  // Starts writing `path` through `files`, whole-or-nothing: the file at
  // `path` stays as it was until Close succeeds. False when it cannot be
  // started (fault() says why).
  bool Open(FileServices& files, const std::string& path);
  // Collects the output in memory instead of a file.
  void OpenMemory();
  bool IsOpen() const { return file_ != nullptr || memory_; }
  // Writes `text`, each "\n" as "\r\n". Nothing happens while closed.
  void Write(std::string_view text);
  // True when nothing was written yet or the last text written ended a line.
  bool AtLineStart() const { return atLineStart_; }
  // True once a write has failed: nothing more can make the file whole.
  bool Failed() const { return failed_; }
  // Finishes the file and puts it in place of the target; false when a
  // write failed at any point or it could not be put in place, and the
  // target then stays as it was.
  // The number of "\n" written since the file was opened.
  size_t LinesWritten() const { return lines_; }
  bool Close();
  // Drops what was written; the target stays as it was.
  void Abort();
  // Why the last Open failed.
  OpenFault fault() const { return fault_; }
  // What was written so far, in memory mode (with "\r\n").
  const std::string& memory() const { return buffer_; }
  // From now on hands each line written, without its "\n", to `observer`
  // (an empty function: none); a last line without "\n" is handed on by
  // Close. Whatever the observer refers to must outlive the writing, or the
  // observer be replaced first.
  void ObserveLines(std::function<void(std::string_view)> observer);

 private:
  // Hands the buffered bytes to the file and empties the buffer.
  void Flush();
  // Hands the observer the line that `end` ends.
  void ObserveLine(std::string_view end);
  std::unique_ptr<OutputFile> file_;
  OpenFault fault_ = OpenFault::kNone;
  bool memory_ = false;
  bool failed_ = false;
  bool atLineStart_ = true;
  size_t lines_ = 0;
  // The translated bytes not yet handed to the file; in memory mode all of
  // the output.
  std::string buffer_;
  std::function<void(std::string_view)> observer_;
  std::string partial_;  // the start of a line the observer has not had yet
};

}  // namespace yarshift
