// The batch program's command line and console on Windows: arguments read
// as UTF-16 and handed on in UTF-8, and console text written as UTF-16 so
// that any path and any script text shows as the user typed it.
#include <atomic>

#include "platform/win32/win32.h"
// The command-line parser's declarations need those of windows.h first.
#include <shellapi.h>

namespace yarshift::win32 {

std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  if (text.empty()) return out;
  const int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return out;
  out.resize(length);
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

size_t CompleteUtf8Length(std::string_view text) {
  // Looks back over at most three bytes for the lead byte of a sequence
  // that the text cuts short.
  const size_t size = text.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further
    size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
    return needed > back ? size - back : size;
  }
  return size;
}

ConsoleBuffer::ConsoleBuffer(HANDLE console) : console_(console), pages_(CurrentLogCodePages()) {}

ConsoleBuffer::~ConsoleBuffer() { Flush(true); }

int ConsoleBuffer::overflow(int c) {
  if (c != traits_type::eof()) pending_ += static_cast<char>(c);
  if (c == '\n') {
    WriteLines();
  } else if (pending_.size() >= 4096) {
    Flush(false);
  }
  return traits_type::not_eof(c);
}

std::streamsize ConsoleBuffer::xsputn(const char* text, std::streamsize count) {
  pending_.append(text, static_cast<size_t>(count));
  if (std::string_view(text, static_cast<size_t>(count)).find('\n') != std::string_view::npos) {
    WriteLines();
  } else if (pending_.size() >= 4096) {
    Flush(false);
  }
  return count;
}

int ConsoleBuffer::sync() { return Flush(false) ? 0 : -1; }

void ConsoleBuffer::WriteLines() {
  // A line end is never inside a UTF-8 sequence: what comes before it is
  // whole.
  const size_t end = pending_.rfind('\n');
  if (end != std::string::npos) Write(end + 1);
}

bool ConsoleBuffer::Flush(bool all) {
  // A UTF-8 sequence cut at the end of the buffer waits for its last bytes.
  return Write(all ? pending_.size() : CompleteUtf8Length(pending_));
}

bool ConsoleBuffer::Write(size_t ready) {
  std::wstring text = DecodeLogText(std::string_view(pending_).substr(0, ready), pages_);
  pending_.erase(0, ready);
  const wchar_t* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(left < 16384 ? left : 16384);
    if (!WriteConsoleW(console_, at, piece, &written, nullptr) || written == 0) return false;
    at += written;
    left -= written;
  }
  return true;
}

namespace {

// The user's output code page while the program has the console's set to
// UTF-8, for the Ctrl+C handler; zero when there is nothing to put back.
// Ctrl+C and Ctrl+Break end the process without its destructors, and would
// leave the user's console in UTF-8.
std::atomic<UINT> pageToRestore{0};

BOOL WINAPI RestorePageOnInterrupt(DWORD) {
  if (UINT page = pageToRestore.exchange(0); page != 0) SetConsoleOutputCP(page);
  return FALSE;  // the system's own handler goes on to end the process
}

}  // namespace

ConsoleOutputs::ConsoleOutputs() : outputPage_(GetConsoleOutputCP()) {
  // Whatever else writes to the console while the program runs writes
  // UTF-8, the program's own code page; the user's page comes back at exit.
  if (outputPage_ != 0) {
    pageToRestore = outputPage_;
    SetConsoleCtrlHandler(RestorePageOnInterrupt, TRUE);
    SetConsoleOutputCP(CP_UTF8);
  }
  out_ = StreamFor(STD_OUTPUT_HANDLE, std::cout, outBuffer_);
  err_ = StreamFor(STD_ERROR_HANDLE, std::cerr, errBuffer_);
}

ConsoleOutputs::~ConsoleOutputs() {
  if (out_ != &std::cout) out_->flush();
  if (err_ != &std::cerr) err_->flush();
  if (outputPage_ != 0) {
    SetConsoleCtrlHandler(RestorePageOnInterrupt, FALSE);
    pageToRestore = 0;
    SetConsoleOutputCP(outputPage_);
  }
}

std::ostream* ConsoleOutputs::StreamFor(DWORD which, std::ostream& standard,
                                        std::unique_ptr<ConsoleBuffer>& buffer) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  // A file or a pipe gets the bytes as they are: a diff applied from it
  // must hold the script's own bytes.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
    return &standard;
  }
  buffer = std::make_unique<ConsoleBuffer>(handle);
  auto& stream = which == STD_OUTPUT_HANDLE ? outStream_ : errStream_;
  stream = std::make_unique<std::ostream>(buffer.get());
  return stream.get();
}

int ConsoleInputBuffer::underflow() {
  while (gptr() == egptr()) {
    if (ended_) return traits_type::eof();
    wchar_t typed[4096];
    DWORD count = 0;
    if (!ReadConsoleW(console_, typed, 4096, &count, nullptr) || count == 0) {
      ended_ = true;
      return traits_type::eof();
    }
    std::wstring_view text(typed, count);
    if (size_t end = text.find(L'\x1a'); end != std::wstring_view::npos) {
      text = text.substr(0, end);
      ended_ = true;
    }
    read_ = Utf8FromWide(text);
    setg(read_.data(), read_.data(), read_.data() + read_.size());
  }
  return traits_type::to_int_type(*gptr());
}

ConsoleInput::ConsoleInput() {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) return;
  buffer_ = std::make_unique<ConsoleInputBuffer>(handle);
  stream_.rdbuf(buffer_.get());
}

}  // namespace yarshift::win32
