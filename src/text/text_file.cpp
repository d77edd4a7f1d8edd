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

bool TextWriter::Open(FileServices& files, const std::string& path) {
  Abort();
  failed_ = false;
  atLineStart_ = true;
  lines_ = 0;
  buffer_.clear();
  file_ = files.CreateOutput(path, fault_);
  return file_ != nullptr;
}

void TextWriter::OpenMemory() {
  Abort();
  failed_ = false;
  atLineStart_ = true;
  lines_ = 0;
  memory_ = true;
  buffer_.clear();
}

void TextWriter::Write(std::string_view text) {
  if (!IsOpen() || text.empty()) return;
  atLineStart_ = text.back() == '\n';
  // The text goes in runs between its line feeds, each "\n" as "\r\n".
  for (size_t from = 0; from < text.size();) {
    size_t feed = text.find('\n', from);
    if (feed == std::string_view::npos) {
      buffer_.append(text.substr(from));
      if (observer_) partial_.append(text.substr(from));
      break;
    }
    buffer_.append(text.substr(from, feed - from));
    buffer_.append("\r\n", 2);
    ++lines_;
    if (observer_) ObserveLine(text.substr(from, feed - from));
    from = feed + 1;
  }
  if (!memory_ && buffer_.size() >= kBlockSize) Flush();
}

void TextWriter::Flush() {
  if (!file_ || buffer_.empty()) return;
  if (!failed_ && !file_->Write(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
}

void TextWriter::ObserveLines(std::function<void(std::string_view)> observer) {
  observer_ = std::move(observer);
  partial_.clear();
}

void TextWriter::ObserveLine(std::string_view end) {
  if (partial_.empty()) {
    observer_(end);
    return;
  }
  partial_.append(end);
  observer_(partial_);
  partial_.clear();
}

bool TextWriter::Close() {
  if (observer_ && !partial_.empty()) {
    observer_(partial_);
    partial_.clear();
  }
  if (file_) {
    Flush();
    if (failed_ || !file_->Commit()) failed_ = true;
    file_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
  }
  memory_ = false;
  return !failed_;
}

void TextWriter::Abort() {
  file_.reset();
  buffer_.clear();
  partial_.clear();
  memory_ = false;
}

}  // namespace yarshift
