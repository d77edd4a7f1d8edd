#include "text/text_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace yarshift {

namespace {

// Blocks of this size are read from a file, and written output is handed on
// in blocks of about this size: few system calls, little memory.
constexpr size_t kBlockSize = 1 << 16;

// The length of the run of plain characters at `run`, up to the first byte
// that the text-mode rules may change or that ends a line or a file (at
// most `most`): a line's end is found by memchr, and only the line is searched for the
// other special bytes, so each byte is looked at by vector code alone.
size_t RunLength(const char* run, size_t most) {
  const void* feed = std::memchr(run, '\n', most);
  size_t length = feed ? static_cast<size_t>(static_cast<const char*>(feed) - run) : most;
  if (const void* cr = std::memchr(run, '\r', length)) {
    length = static_cast<size_t>(static_cast<const char*>(cr) - run);
  }
  if (const void* eof = std::memchr(run, 26, length)) {
    length = static_cast<size_t>(static_cast<const char*>(eof) - run);
  }
  return length;
}

// The UTF-8 byte-order mark that some editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithMark(const char* bytes, size_t size) {
  return size >= kByteOrderMark.size() &&
         std::string_view(bytes, kByteOrderMark.size()) == kByteOrderMark;
}

}  // namespace

bool TextReader::Open(FileServices& files, const std::string& path) {
  Close();
  file_ = files.OpenInput(path, fault_);
  if (!file_) return false;
  // A byte-order mark is no text of the file: it would become part of the
  // first name read.
  if (Fill() && StartsWithMark(buffer_.data(), buffer_.size())) bufferPos_ = kByteOrderMark.size();
  return true;
}

void TextReader::OpenText(std::string text) {
  Close();
  memory_ = true;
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
}

bool TextReader::Fill() {
  if (bufferPos_ < buffer_.size()) return true;
  if (memory_ || !file_) return false;
  buffer_.resize(kBlockSize);
  size_t got = file_->Read(buffer_.data(), buffer_.size());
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
  size_t count = 0;
  while (count < limit) {
    // Plain characters are taken in runs straight from the buffer; a
    // character read ahead and the special ones go through Next.
    if (pushed_ == EOF - 1 && !ended_ && Fill()) {
      const char* run = buffer_.data() + bufferPos_;
      size_t most = std::min(buffer_.size() - bufferPos_, limit - count);
      size_t length = RunLength(run, most);
      if (length > 0) {
        out.append(run, length);
        bufferPos_ += length;
        count += length;
        continue;
      }
    }
    int c = Next();
    if (c == EOF) break;
    out.push_back(static_cast<char>(c));
    ++count;
    if (c == '\n') break;
  }
  return count > 0;
}

void TextWriter::Reset() {
  file_.reset();
  memory_ = false;
  atLineStart_ = true;
  lines_ = 0;
  pending_.clear();
  processed_ = 0;
  notes_.clear();
  resolved_ = 0;
  lineCounts_.clear();
  block_.clear();
}

bool TextWriter::Open(FileServices& files, const std::string& path) {
  Reset();
  failed_ = false;
  file_ = files.CreateOutput(path, fault_);
  return file_ != nullptr;
}

void TextWriter::OpenMemory() {
  Reset();
  failed_ = false;
  memory_ = true;
}

void TextWriter::Write(std::string_view text) {
  if (!IsOpen() || text.empty()) return;
  atLineStart_ = text.back() == '\n';
  // Writes are many and short: they are only gathered here, and looked at
  // line by line once a block is full.
  pending_.append(text);
  if (pending_.size() >= kBlockSize) ProcessLines();
}

void TextWriter::NoteLineCount() {
  if (IsOpen()) notes_.push_back(processed_ + pending_.size());
}

void TextWriter::ProcessLines() {
  size_t last = pending_.rfind('\n');
  if (last == std::string::npos) return;
  Process(std::string_view(pending_).substr(0, last + 1));
  // The start of a line still being written waits for its end.
  pending_.erase(0, last + 1);
  if (!memory_) Flush();
}

void TextWriter::ResolveNotes(uint64_t end) {
  while (resolved_ < notes_.size() && notes_[resolved_] <= end) {
    lineCounts_.push_back(lines_);
    ++resolved_;
  }
}

void TextWriter::Translate(std::string_view text) {
  for (size_t from = 0; from < text.size();) {
    const void* feed = std::memchr(text.data() + from, '\n', text.size() - from);
    if (!feed) {
      block_.append(text.substr(from));
      return;
    }
    size_t at = static_cast<size_t>(static_cast<const char*>(feed) - text.data());
    block_.append(text.substr(from, at - from));
    block_.append("\r\n", 2);
    from = at + 1;
  }
}

void TextWriter::Process(std::string_view lines) {
  if (!observer_ && notes_.empty()) {
    // Nobody looks at the lines: they are only counted and translated.
    lines_ += static_cast<int32_t>(std::count(lines.begin(), lines.end(), '\n'));
    Translate(lines);
    processed_ += lines.size();
    return;
  }
  for (size_t from = 0; from < lines.size();) {
    const size_t feed = lines.find('\n', from);
    // A note taken inside a line counts the lines before it.
    ResolveNotes(processed_ + feed);
    std::string_view line = lines.substr(from, feed - from);
    if (observer_) {
      before_.clear();
      observer_(line, before_);
      Translate(before_);
    }
    block_.append(line);
    block_.append("\r\n", 2);
    ++lines_;
    from = feed + 1;
  }
  processed_ += lines.size();
  // Every line feed before the end is counted: a note there is final.
  ResolveNotes(processed_);
  notes_.erase(notes_.begin(), notes_.begin() + static_cast<std::ptrdiff_t>(resolved_));
  resolved_ = 0;
}

void TextWriter::Flush() {
  if (!file_ || block_.empty()) return;
  if (!failed_ && !file_->Write(block_.data(), block_.size())) failed_ = true;
  block_.clear();
}

std::string TextWriter::memory() const {
  std::string all = block_;
  for (char c : pending_) {
    if (c == '\n') all += '\r';
    all += c;
  }
  return all;
}

void TextWriter::ObserveLines(LineObserver observer) {
  // The lines written before belong to the observer before.
  ProcessLines();
  observer_ = std::move(observer);
}

bool TextWriter::Close() {
  if (!IsOpen()) return !failed_;
  ProcessLines();
  if (!pending_.empty()) {
    if (observer_) {
      before_.clear();
      observer_(pending_, before_);
      Translate(before_);
    }
    block_.append(pending_);
    processed_ += pending_.size();
    pending_.clear();
  }
  ResolveNotes(processed_);
  if (file_) {
    Flush();
    if (failed_ || !file_->Commit()) failed_ = true;
    file_.reset();
    block_.clear();
    block_.shrink_to_fit();
  }
  memory_ = false;
  return !failed_;
}

void TextWriter::Abort() { Reset(); }

}  // namespace yarshift
