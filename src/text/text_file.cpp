#include "text/text_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace yarshift {

namespace {

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The UTF-8 byte-order mark that some editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithMark(const char* bytes, size_t size) {
  return size >= kByteOrderMark.size() &&
         std::string_view(bytes, kByteOrderMark.size()) == kByteOrderMark;
}

}  // namespace

bool TextReader::Open(const std::string& path) {
  Close();
  if (path.empty() || IsDirectory(path)) return false;
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return false;
  // A byte-order mark is no text of the file: it would become part of the
  // first name read.
  bufferEnd_ = std::fread(buffer_, 1, sizeof buffer_, file_.get());
  if (StartsWithMark(buffer_, bufferEnd_)) bufferPos_ = kByteOrderMark.size();
  return true;
}

void TextReader::OpenText(std::string text) {
  Close();
  memory_ = true;
  text_ = std::move(text);
  if (StartsWithMark(text_.data(), text_.size())) textPos_ = kByteOrderMark.size();
}

void TextReader::Close() {
  file_.reset();
  memory_ = false;
  text_.clear();
  textPos_ = 0;
  pushed_ = EOF - 1;
  ended_ = false;
  bufferPos_ = bufferEnd_ = 0;
}

int TextReader::Raw() {
  if (memory_) {
    if (textPos_ >= text_.size()) return EOF;
    return static_cast<unsigned char>(text_[textPos_++]);
  }
  if (!file_) return EOF;
  if (bufferPos_ == bufferEnd_) {
    bufferEnd_ = std::fread(buffer_, 1, sizeof buffer_, file_.get());
    bufferPos_ = 0;
    if (bufferEnd_ == 0) return EOF;
  }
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
    int c = Next();
    if (c == EOF) break;
    out.push_back(static_cast<char>(c));
    ++count;
    if (c == '\n') break;
  }
  return count > 0;
}

bool TextWriter::Open(const std::string& path) {
  Close();
  failed_ = false;
  atLineStart_ = true;
  lines_ = 0;
  if (path.empty() || IsDirectory(path)) return false;
  file_.reset(std::fopen(path.c_str(), "wb"));
  return file_ != nullptr;
}

void TextWriter::OpenMemory() {
  Close();
  failed_ = false;
  atLineStart_ = true;
  lines_ = 0;
  memory_ = true;
  text_.clear();
}

void TextWriter::Write(std::string_view text) {
  if (!IsOpen() || text.empty()) return;
  atLineStart_ = text.back() == '\n';
  std::string converted;
  converted.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') {
      converted.push_back('\r');
      ++lines_;
    }
    converted.push_back(c);
  }
  if (memory_) {
    text_.append(converted);
  } else if (std::fwrite(converted.data(), 1, converted.size(), file_.get()) != converted.size()) {
    failed_ = true;
  }
}

bool TextWriter::Close() {
  if (file_) {
    if (std::fclose(file_.release()) != 0) failed_ = true;
  }
  memory_ = false;
  return !failed_;
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace yarshift
