// Text files as every file of the program is read and written, the same on
// every platform: on reading a UTF-8 byte-order mark at the start is
// skipped, a file that starts with a UTF-16 byte-order mark (little- or
// big-endian) is read as its UTF-8 text, a "\r" directly before "\n" is
// dropped and a Ctrl+Z ends the input; on writing every "\n" becomes "\r\n". The output of
// a conversion is therefore byte-identical wherever it runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/files.h"

namespace yarshift {

// Appends `text` to `out` with each "\n" as "\r\n", the line end every
// file of the program and its log hold.
void AppendWithReturns(std::string_view text, std::string& out);

// The bytes of the file at `path` as they are, no line-end rule applied,
// read through `files` (which never blocks on a FIFO or device); false when
// it is not a readable file or a read of it failed.
bool ReadWholeFile(FileServices& files, const std::string& path, std::string& bytes);

class TextReader {
 public:
  TextReader() = default;
  // Opens `path` for reading through `files`; false when it cannot be
  // opened or is no regular file (fault() says which).
  bool Open(FileServices& files, const std::string& path);
  // Reads from an in-memory text instead of a file (tests, fuzzing).
  void OpenText(std::string text);
  bool IsOpen() const { return file_ != nullptr || memory_; }
  // True when reading an in-memory text.
  bool InMemory() const { return memory_; }
  void Close();
  // Why the last Open failed.
  OpenFault fault() const { return fault_; }
  // True once a read of the file failed: the end of input that followed
  // is no end of the file. Failure() is the system's reason, if any.
  bool ReadFailed() const { return readFailed_; }
  const std::string& Failure() const { return failure_; }

  // Appends characters of the next line to `out`, up to and including its
  // "\n", at most `limit` characters. Returns false when nothing could be
  // read (end of input).
  bool ReadPiece(std::string& out, size_t limit);
  // As ReadPiece, and `nul` is where in `out` the first NUL of the piece
  // stands, or npos when it holds none.
  bool ReadPiece(std::string& out, size_t limit, size_t& nul);

 private:
  int Next();  // next character after the text-mode translation, or EOF
  int Raw();
  bool Fill();  // false when no further byte can be had
  // Reads the next block of the file into `block`; 0 at its end or after a
  // failed read, which is recorded.
  size_t ReadBlock(char* block, size_t size);
  std::unique_ptr<InputFile> file_;
  OpenFault fault_ = OpenFault::kNone;
  bool memory_ = false;
  // The bytes not yet taken: the whole text in memory mode, else the last
  // block read from the file.
  std::string buffer_;
  size_t bufferPos_ = 0;
  int pushed_ = EOF - 1;  // a character read ahead, or none
  bool ended_ = false;
  bool readFailed_ = false;
  std::string failure_;
};

// Writes a text file whole-or-nothing. Text is taken as it comes and
// handed on in blocks: each complete line goes first to the observer, if
// any (which may put lines before it), then toward the file, its "\n" as
// "\r\n". A large file's blocks are looked at and written on a thread of
// the writer's own while the caller goes on writing; the observer then runs
// on that thread, one line after the other, and never at the same time as
// the caller is inside ProcessLines, Close or Abort.
class TextWriter {
 public:
  // Sees each line before it reaches the file: `line` without its "\n";
  // whatever the observer appends to `before` (lines ending in "\n") is
  // written before that line, is not observed and counts as no line written.
  using LineObserver = std::function<void(std::string_view line, std::string& before)>;

  TextWriter();
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Starts writing `path` through `files`, whole-or-nothing: the file at
  // `path` stays as it was until Close succeeds. False when it cannot be
  // started (fault() says why).
  bool Open(FileServices& files, const std::string& path);
  // Collects the output in memory instead of a file.
  void OpenMemory();
  // Takes the output and keeps none of it: for an output that nobody reads.
  void OpenDiscard();
  bool IsOpen() const { return open_; }
  // True for an output opened by OpenDiscard: what is written goes nowhere.
  bool Discarding() const { return discard_; }
  // Writes `text`, each "\n" as "\r\n". Nothing happens while closed.
  // Writes are many and short: inline, they are only copied to the end of
  // the pending text, and looked at line by line once a block is full.
  void Write(std::string_view text) {
    if (!open_ || text.empty()) return;
    atLineStart_ = text.back() == '\n';
    if (discard_) return;
    if (text.size() > pending_.size() - pendingSize_) MakeRoom(text.size());
    std::memcpy(pending_.data() + pendingSize_, text.data(), text.size());
    pendingSize_ += text.size();
    if (pendingSize_ >= handOverAt_) HandOverBlock();
  }
  // True when nothing was written yet or the last text written ended a line.
  bool AtLineStart() const { return atLineStart_; }
  // True once a write has failed: nothing more can make the file whole.
  // Writes reach the file in blocks, so a failure shows some blocks late.
  bool Failed() const { return failed_; }
  // Hands every complete line written so far to the observer and on toward
  // the file, and returns once they are through.
  void ProcessLines();
  // Notes the number of lines written so far (the "\n" written before this
  // point). The notes are appended to LineCounts() in order once the lines
  // before them are processed: before the observer sees the line that
  // follows, at the latest at Close. The counts stay readable, at the same
  // place, until the next Open.
  void NoteLineCount();
  const std::vector<int32_t>& LineCounts() const;
  // Finishes the file and puts it in place of the target; false when a
  // write failed at any point or it could not be put in place, and the
  // target then stays as it was. A last line without "\n" is observed here.
  bool Close(CommitMode mode = CommitMode::kSynced);
  // Drops what was written; the target stays as it was.
  void Abort();
  // Why the last Open failed.
  OpenFault fault() const { return fault_; }
  // Everything written so far, in memory mode, as the file holds it (with
  // "\r\n"); the lines not yet processed are in it unobserved.
  std::string memory() const;
  // Hands the lines written from now on to `observer` (an empty function:
  // none). Whatever the observer refers to must outlive the writing, or the
  // observer be replaced first.
  void ObserveLines(LineObserver observer);

 private:
  struct Lines;  // what looks at the lines and writes the file
  void Reset();
  // Passes the pending text and notes on to the lines' side.
  void HandOver();
  // A block is full: hands it over, on a thread of its own for a file of
  // more than one block.
  void HandOverBlock();
  // Grows the pending storage to take `more` bytes after the pending text.
  void MakeRoom(size_t more);
  std::string_view Pending() const { return std::string_view(pending_.data(), pendingSize_); }
  OpenFault fault_ = OpenFault::kNone;
  bool open_ = false;
  bool memory_ = false;
  bool discard_ = false;
  bool failed_ = false;  // as the lines' side last said
  bool atLineStart_ = true;
  // The text written and not handed over yet: the first pendingSize_
  // bytes of pending_, whose whole size is storage ready for the next.
  std::string pending_;
  size_t pendingSize_ = 0;
  size_t handOverAt_ = 0;        // the pending size at which a block is full
  uint64_t handedOver_ = 0;      // the bytes written before the pending text
  std::vector<uint64_t> notes_;  // offsets of the notes not handed over yet
  std::unique_ptr<Lines> lines_;
};

// Appends the UTF-8 form of code point `code` (at most U+10FFFF) to `out`.
void AppendUtf8(uint32_t code, std::string& out);

}  // namespace yarshift
