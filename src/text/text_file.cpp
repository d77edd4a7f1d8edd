#include "text/text_file.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "text/slot_thread.h"

namespace yarshift {

namespace {

// Blocks of this size are read from a file: few system calls, little
// memory.
constexpr size_t kBlockSize = 1 << 16;

// Written output is handed on to the lines' side in blocks: one of 64 KB
// at first, and of 256 KB once the first megabyte is through. Waking the
// writer's thread for each block costs a system call and a wait for
// another processor, so a large file's blocks are large; but the writer's
// close waits for the last block, and a small file is not slowed by that.
constexpr uint64_t kFirstBlocks = 1 << 20;
constexpr size_t kLargeBlockSize = 4 * kBlockSize;

size_t HandOverSize(uint64_t handedOver) {
  return handedOver < kFirstBlocks ? kBlockSize : kLargeBlockSize;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;

bool EndsRun(char c) { return c == '\n' || c == '\r' || c == 26 || c == '\0'; }

// The length of the run of plain characters at `run` (at most `most`): up
// to the first line feed, carriage return, Ctrl+Z or NUL, the bytes that
// end a line or the input, that the text-mode rules may change, or that
// cut a line's text. A line is some thirty characters, too short for a
// library search per byte to pay its start: all four are looked for in
// one pass, eight bytes at a time, as control characters (below a space),
// which one test of a word finds; the rare other ones, a tab, are passed.
size_t RunLength(const char* run, size_t most) {
  static_assert(std::endian::native == std::endian::little, "the lowest byte comes first");
  size_t at = 0;
  while (at + 8 <= most) {
    uint64_t word;
    std::memcpy(&word, run + at, 8);
    // A borrow can mark a byte only above a byte below a space, so the
    // lowest mark is exact.
    const uint64_t marks = (word - kOnes * ' ') & ~word & (0x80 * kOnes);
    if (marks == 0) {
      at += 8;
      continue;
    }
    at += static_cast<size_t>(std::countr_zero(marks)) / 8;
    if (EndsRun(run[at])) return at;
    ++at;
  }
  while (at < most && !EndsRun(run[at])) ++at;
  return at;
}

// The UTF-8 byte-order mark that some editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithMark(const char* bytes, size_t size) {
  return size >= kByteOrderMark.size() &&
         std::string_view(bytes, kByteOrderMark.size()) == kByteOrderMark;
}

// The UTF-8 text of UTF-16 `bytes` (after their byte-order mark), little-
// or big-endian. A unit that pairs with nothing, and an odd last byte, give
// the replacement character: the text around them stays readable.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  constexpr uint32_t kReplacement = 0xFFFD;
  auto unit = [&](size_t at) -> uint32_t {
    uint32_t first = static_cast<unsigned char>(bytes[at]);
    uint32_t second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (first << 8) | second : (second << 8) | first;
  };
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    uint32_t code = unit(at);
    if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
      uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00), out);
        at += 2;
        continue;
      }
    }
    AppendUtf8(code >= 0xD800 && code < 0xE000 ? kReplacement : code, out);
  }
  if (at < bytes.size()) AppendUtf8(kReplacement, out);
  return out;
}

// 1 for a little-endian UTF-16 byte-order mark at the start of `bytes`, 2
// for a big-endian one, 0 for none.
int Utf16Mark(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[0] == '\xFF' && bytes[1] == '\xFE') return 1;
  if (bytes[0] == '\xFE' && bytes[1] == '\xFF') return 2;
  return 0;
}

}  // namespace

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool ReadWholeFile(FileServices& files, const std::string& path, std::string& bytes) {
  OpenFault fault = OpenFault::kNone;
  std::unique_ptr<InputFile> file = files.OpenInput(path, fault);
  if (!file) return false;
  bytes.clear();
  char buffer[kBlockSize];
  for (size_t got; (got = file->Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  return !file->Failed();
}

void AppendWithReturns(std::string_view text, std::string& out) {
  // Copied in runs between the line feeds: a block holds a thousand lines,
  // a child's log megabytes.
  for (size_t from = 0; from < text.size();) {
    const void* feed = std::memchr(text.data() + from, '\n', text.size() - from);
    if (!feed) {
      out.append(text.substr(from));
      return;
    }
    size_t at = static_cast<size_t>(static_cast<const char*>(feed) - text.data());
    out.append(text.substr(from, at - from)).append("\r\n", 2);
    from = at + 1;
  }
}

bool TextReader::Open(FileServices& files, const std::string& path) {
  Close();
  file_ = files.OpenInput(path, fault_);
  if (!file_) return false;
  // A byte-order mark is no text of the file: it would become part of the
  // first name read.
  if (Fill() && StartsWithMark(buffer_.data(), buffer_.size())) bufferPos_ = kByteOrderMark.size();
  if (Utf16Mark(buffer_) != 0) {
    // A UTF-16 file is read whole and taken as its UTF-8 text, as a file
    // saved in UTF-8 would be read.
    std::string bytes = std::move(buffer_);
    std::string block(kBlockSize, '\0');
    for (size_t got; (got = ReadBlock(block.data(), block.size())) > 0;) {
      bytes.append(block, 0, got);
    }
    file_.reset();
    // Taken as a text in memory, the file keeps its failed read.
    const bool failed = readFailed_;
    std::string failure = std::move(failure_);
    OpenText(std::move(bytes));
    readFailed_ = failed;
    failure_ = std::move(failure);
  }
  return true;
}

void TextReader::OpenText(std::string text) {
  Close();
  memory_ = true;
  if (int mark = Utf16Mark(text); mark != 0) {
    buffer_ = Utf16ToUtf8(std::string_view(text).substr(2), mark == 2);
    return;
  }
  buffer_ = std::move(text);
  if (StartsWithMark(buffer_.data(), buffer_.size())) bufferPos_ = kByteOrderMark.size();
}

void TextReader::Close() {
  file_.reset();
  memory_ = false;
  buffer_.clear();
  bufferPos_ = 0;
  pushed_ = EOF - 1;
  ended_ = false;
  readFailed_ = false;
  failure_.clear();
}

size_t TextReader::ReadBlock(char* block, size_t size) {
  size_t got = file_->Read(block, size);
  if (got == 0 && file_->Failed()) {
    readFailed_ = true;
    failure_ = file_->Failure();
  }
  return got;
}

bool TextReader::Fill() {
  if (bufferPos_ < buffer_.size()) return true;
  // After a failed read nothing more is taken: what follows could not
  // join what came before.
  if (memory_ || !file_ || readFailed_) return false;
  buffer_.resize(kBlockSize);
  size_t got = ReadBlock(buffer_.data(), buffer_.size());
  buffer_.resize(got);
  bufferPos_ = 0;
  return got > 0;
}

int TextReader::Raw() {
  if (!Fill()) return EOF;
  return static_cast<unsigned char>(buffer_[bufferPos_++]);
}

int TextReader::Next() {
  if (ended_) return EOF;
  int c;
  if (pushed_ != EOF - 1) {
    c = pushed_;
    pushed_ = EOF - 1;
  } else {
    c = Raw();
  }
  if (c == 26) c = EOF;  // Ctrl+Z ends a text file
  if (c == '\r') {
    int after = Raw();
    if (after == '\n') return '\n';
    pushed_ = after;
  }
  if (c == EOF) ended_ = true;
  return c;
}

bool TextReader::ReadPiece(std::string& out, size_t limit) {
  size_t nul = std::string::npos;
  return ReadPiece(out, limit, nul);
}

bool TextReader::ReadPiece(std::string& out, size_t limit, size_t& nul) {
  nul = std::string::npos;
  size_t count = 0;
  while (count < limit) {
    // Plain characters are taken in runs straight from the buffer, and a
    // line's end with them; a character read ahead, a carriage return at
    // the end of the buffer and Ctrl+Z go through Next.
    if (pushed_ == EOF - 1 && !ended_ && Fill()) {
      const char* run = buffer_.data() + bufferPos_;
      const size_t left = buffer_.size() - bufferPos_;
      const size_t most = std::min(left, limit - count);
      const size_t length = RunLength(run, most);
      // The byte that ended the run; 'x', none: the run ends at `most`.
      const char stop = length < most ? run[length] : 'x';
      // A carriage return before a line feed is dropped, one before
      // anything else kept: the byte after it, in the buffer, decides.
      const bool lineEnd =
          stop == '\n' || (stop == '\r' && length + 1 < left && run[length + 1] == '\n');
      const bool plain = stop == '\0' || (stop == '\r' && length + 1 < left && !lineEnd);
      if (stop == '\0' && nul == std::string::npos) nul = out.size() + length;
      const size_t kept = length + (lineEnd || plain ? 1 : 0);
      if (kept > 0) {
        if (stop == '\r' && lineEnd) {
          out.append(run, length).push_back('\n');
        } else {
          out.append(run, kept);
        }
        bufferPos_ += kept + (lineEnd && stop == '\r' ? 1 : 0);
        count += kept;
        if (lineEnd) break;
        continue;
      }
    }
    int c = Next();
    if (c == EOF) break;
    if (c == '\0' && nul == std::string::npos) nul = out.size();
    out.push_back(static_cast<char>(c));
    ++count;
    if (c == '\n') break;
  }
  return count > 0;
}

// The lines' side of a writer: observes the lines, translates them into
// blocks and writes the blocks to the file. On a thread of its own once a
// file's first block is full: the text then comes through `in`, one block
// at a time, while the writer fills the next.
struct TextWriter::Lines {
  std::unique_ptr<OutputFile> file;  // none in memory mode
  LineObserver observer;
  std::string partial;          // the start of a line the observer has not had yet
  std::vector<uint64_t> notes;  // offsets of notes not yet dropped, in order
  size_t resolved = 0;          // of those, the ones already counted
  std::vector<int32_t> counts;  // the resolved notes
  int32_t lines = 0;            // line feeds processed
  uint64_t processed = 0;       // bytes processed
  std::string block;            // translated, not yet written (all of it in memory mode)
  std::string before;           // what the observer puts before a line
  std::atomic<bool> failed{false};

  SlotThread slot;
  std::string in;  // a block handed over, while the slot is full
  std::vector<uint64_t> inNotes;

  ~Lines() { slot.Stop(); }

  // Moves the notes taken up to offset `end` into the counts; Compact
  // then drops them from the notes.
  void Resolve(uint64_t end) {
    while (resolved < notes.size() && notes[resolved] <= end) {
      counts.push_back(lines);
      ++resolved;
    }
  }
  void Compact() {
    notes.erase(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(resolved));
    resolved = 0;
  }

  // Gives the observer `line` and writes what it puts before the line.
  void Observe(std::string_view line) {
    before.clear();
    observer(line, before);
    AppendWithReturns(before, block);
  }

  void Process(std::string_view text) {
    if (!observer && notes.empty()) {
      // Nobody looks at the lines: they are only counted and translated.
      lines += static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
      AppendWithReturns(text, block);
      processed += text.size();
      return;
    }
    for (size_t from = 0; from < text.size();) {
      const size_t feed = text.find('\n', from);
      if (feed == std::string_view::npos) {
        // The rest of the line comes later; the observer needs it whole.
        if (observer) {
          partial.append(text.substr(from));
        } else {
          block.append(text.substr(from));
        }
        break;
      }
      // A note taken inside a line counts the lines before it.
      Resolve(processed + feed);
      std::string_view line = text.substr(from, feed - from);
      if (!partial.empty()) line = partial.append(line);
      if (observer) Observe(line);
      block.append(line);
      block.append("\r\n", 2);
      partial.clear();
      ++lines;
      from = feed + 1;
    }
    processed += text.size();
    // Every line feed before the end is counted: a note there is final.
    Resolve(processed);
    Compact();
  }

  // The last line, when it has no line feed.
  void Finish() {
    if (!partial.empty()) {
      if (observer) Observe(partial);
      block.append(partial);
      partial.clear();
    }
    Resolve(processed);
    Compact();
  }

  void Flush() {
    if (!file || block.empty()) return;
    if (!failed && !file->Write(block.data(), block.size())) failed = true;
    block.clear();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(slot.mutex);
    for (;;) {
      slot.changed.wait(lock, [this] { return slot.full || slot.stop; });
      if (!slot.full) return;
      lock.unlock();
      notes.insert(notes.end(), inNotes.begin(), inNotes.end());
      Process(in);
      Flush();
      in.clear();
      inNotes.clear();
      lock.lock();
      slot.full = false;
      slot.changed.notify_all();
    }
  }

  // Starts the thread. When the system gives none, the work is done by the
  // writer's caller, as for a small file.
  void Start() {
    slot.Start([this] { Run(); });
  }

  // Waits until the block handed over last is through.
  void Wait() {
    if (!slot.Running()) return;
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [this] { return !slot.full; });
  }

  // Takes a copy of `text` and `newNotes` (giving back an empty one) and
  // processes them on the thread, or here when there is none.
  void Take(std::string_view text, std::vector<uint64_t>& newNotes) {
    if (!slot.Running()) {
      notes.insert(notes.end(), newNotes.begin(), newNotes.end());
      newNotes.clear();
      Process(text);
      Flush();
      return;
    }
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [this] { return !slot.full; });
    // Copied, not swapped: the caller's storage stays in its processor's
    // cache, where the next writes go; a swapped buffer would come back
    // from the thread's side, to be fetched a cache line at a time.
    in.assign(text);
    inNotes.assign(newNotes.begin(), newNotes.end());
    newNotes.clear();
    slot.full = true;
    slot.changed.notify_all();
  }
};

TextWriter::TextWriter() : lines_(std::make_unique<Lines>()) {}

TextWriter::~TextWriter() = default;

void TextWriter::Reset() {
  lines_ = std::make_unique<Lines>();
  open_ = false;
  failed_ = false;
  memory_ = false;
  discard_ = false;
  atLineStart_ = true;
  pendingSize_ = 0;
  handedOver_ = 0;
  handOverAt_ = HandOverSize(0);
  notes_.clear();
}

bool TextWriter::Open(FileServices& files, const std::string& path) {
  Reset();
  lines_->file = files.CreateOutput(path, fault_);
  open_ = lines_->file != nullptr;
  return open_;
}

void TextWriter::OpenMemory() {
  Reset();
  memory_ = true;
  open_ = true;
}

void TextWriter::OpenDiscard() {
  Reset();
  discard_ = true;
  open_ = true;
}

const std::vector<int32_t>& TextWriter::LineCounts() const { return lines_->counts; }

void TextWriter::MakeRoom(size_t more) {
  // Doubled, from a size a small output fills, up to the largest block and
  // room for the usual text that fills it (a block is handed over once it
  // is full, so more would stay unused); a longer text gets what it needs.
  constexpr size_t kFirstRoom = 4096;
  constexpr size_t kMostRoom = kLargeBlockSize + 4096;
  const size_t doubled = std::min(pending_.size() * 2, kMostRoom);
  pending_.resize(std::max({doubled, pendingSize_ + more, kFirstRoom}));
}

void TextWriter::HandOverBlock() {
  // A file of more than one block is worth a thread: its lines are looked
  // at and written while the next block is being filled.
  if (!memory_ && !lines_->file->InMemory() && !lines_->slot.Running()) lines_->Start();
  HandOver();
}

void TextWriter::HandOver() {
  handedOver_ += pendingSize_;
  lines_->Take(Pending(), notes_);
  pendingSize_ = 0;
  handOverAt_ = HandOverSize(handedOver_);
  // Read here, not at every question: the thread changes the memory next
  // to it all the time.
  failed_ = lines_->failed;
}

void TextWriter::NoteLineCount() {
  if (open_ && !discard_) notes_.push_back(handedOver_ + pendingSize_);
}

void TextWriter::ProcessLines() {
  if (!open_ || discard_) return;
  if (pendingSize_ > 0 || !notes_.empty()) HandOver();
  lines_->Wait();
  failed_ = lines_->failed;
}

std::string TextWriter::memory() const {
  std::string all = lines_->block + lines_->partial;
  AppendWithReturns(Pending(), all);
  return all;
}

void TextWriter::ObserveLines(LineObserver observer) {
  ProcessLines();
  // The lines written before belong to the observer before.
  if (!lines_->partial.empty()) {
    lines_->block.append(lines_->partial);
    lines_->partial.clear();
  }
  lines_->observer = std::move(observer);
}

bool TextWriter::Close(CommitMode mode) {
  if (!open_) return !lines_->failed;
  ProcessLines();
  lines_->slot.Stop();
  Lines& lines = *lines_;
  lines.Finish();
  if (lines.file) {
    lines.Flush();
    if (lines.failed || !lines.file->Commit(mode)) lines.failed = true;
    lines.file.reset();
    lines.block.clear();
    lines.block.shrink_to_fit();
  }
  open_ = false;
  memory_ = false;
  failed_ = lines.failed;
  return !failed_;
}

void TextWriter::Abort() { Reset(); }

}  // namespace yarshift
