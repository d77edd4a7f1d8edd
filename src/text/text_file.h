// Text files as every file of the program is read and written, the same on
// every platform: on reading a UTF-8 byte-order mark at the start is
// skipped, a "\r" directly before "\n" is dropped and a Ctrl+Z ends the
// input; on writing every "\n" becomes "\r\n". The output of
// a conversion is therefore byte-identical wherever it runs.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace yarshift {

class TextReader {
 public:
  TextReader() = default;
  // Opens `path` for reading; false when it cannot be opened (or is a
  // directory).
  bool Open(const std::string& path);
  // Reads from an in-memory text instead of a file (tests, fuzzing).
  void OpenText(std::string text);
  bool IsOpen() const { return file_ != nullptr || memory_; }
  void Close();

  // Appends characters of the next line to `out`, up to and including its
  // "\n", at most `limit` characters. Returns false when nothing could be
  // read (end of input).
  bool ReadPiece(std::string& out, size_t limit);

 private:
  int Next();  // next character after the text-mode translation, or EOF
  int Raw();
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  bool memory_ = false;
  std::string text_;
  size_t textPos_ = 0;
  int pushed_ = EOF - 1;  // a character read ahead, or none
  bool ended_ = false;
  char buffer_[1 << 16];
  size_t bufferPos_ = 0, bufferEnd_ = 0;
};

class TextWriter {
 public:
  // Creates or replaces `path`; false when it cannot be opened.
  bool Open(const std::string& path);
  // Collects the output in memory instead of a file.
  void OpenMemory();
  bool IsOpen() const { return file_ != nullptr || memory_; }
  // Writes `text`, each "\n" as "\r\n". Nothing happens while closed.
  void Write(std::string_view text);
  // True when nothing was written yet or the last text written ended a line.
  bool AtLineStart() const { return atLineStart_; }
  // The number of "\n" written since the file was opened.
  size_t LinesWritten() const { return lines_; }
  // Flushes and closes; false when a write failed at any point.
  bool Close();
  // What was written so far, in memory mode (with "\r\n").
  const std::string& memory() const { return text_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  bool memory_ = false;
  bool failed_ = false;
  bool atLineStart_ = true;
  size_t lines_ = 0;
  std::string text_;
};

// True when something (a file, a directory, ...) exists at `path`, readable
// or not: tells a missing file from one that cannot be opened.
bool PathExists(const std::string& path);

}  // namespace yarshift
