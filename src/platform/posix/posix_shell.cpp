// The POSIX Shell: the executable's path and version, the terminal in place
// of the file-open dialog and the log window, and the phase-one child.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "text/text_file.h"
#include "version.h"

extern char** environ;

namespace yarshift {

namespace posix {

namespace {

constexpr std::string_view kVersionKey = "YARSHIFT-FILE-VERSION:";

// Takes a number of at most 65535 at `at`; false when there is none.
bool TakeNumber(std::string_view text, size_t& at, unsigned& number) {
  size_t start = at;
  number = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 5) {
    number = number * 10 + static_cast<unsigned>(text[at] - '0');
    ++at;
  }
  return at > start && number <= 0xFFFF;
}

}  // namespace

// The build puts the version into the binary in this form; the reader below
// finds it again, so a file without it has no version.
[[gnu::used]] extern const char kEmbeddedVersion[] = "YARSHIFT-FILE-VERSION:" YARSHIFT_FILE_VERSION;

namespace {

// A file mapped into memory for reading, whole; empty when it cannot be.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* data =
          ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = static_cast<const char*>(data);
        size_ = static_cast<size_t>(info.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view text() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

bool ReadEmbeddedVersion(const std::string& path, std::string& version) {
  // Mapped rather than copied: the search reads only as far as the marker,
  // and the start of every process pays for it.
  MappedFile file(path);
  std::string_view text = file.text();
  if (text.empty()) return false;
  for (size_t found = text.find(kVersionKey); found != std::string_view::npos;
       found = text.find(kVersionKey, found + 1)) {
    size_t at = found + kVersionKey.size();
    unsigned numbers[4];
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
      ok = TakeNumber(text, at, numbers[i]);
      if (ok && i < 3) ok = at < text.size() && text[at++] == '.';
    }
    // The marker ends with its NUL; anything else is another text that
    // merely starts the same way.
    if (ok && at < text.size() && text[at] == '\0') {
      version = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
      return true;
    }
  }
  return false;
}

std::string ToLineFeeds(std::string_view piece, bool& pendingReturn) {
  std::string out;
  AppendLineFeeds(piece, pendingReturn, out);
  return out;
}

void AppendLineFeeds(std::string_view piece, bool& pendingReturn, std::string& out) {
  size_t i = 0;
  if (pendingReturn && !piece.empty()) {
    pendingReturn = false;
    if (piece[0] == '\n') {
      out += '\n';
      i = 1;
    } else {
      out += '\r';
    }
  }
  // Runs without "\r" are copied whole.
  while (i < piece.size()) {
    size_t stop = piece.find('\r', i);
    if (stop == std::string_view::npos) {
      out.append(piece.substr(i));
      return;
    }
    out.append(piece.substr(i, stop - i));
    if (stop + 1 == piece.size()) {
      pendingReturn = true;
      return;
    }
    if (piece[stop + 1] == '\n') {
      out += '\n';
      i = stop + 2;
    } else {
      out += '\r';
      i = stop + 1;
    }
  }
}

std::string RunningExecutablePath() {
  std::vector<char> buffer(256);
  while (true) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    // A path that filled the buffer may have been cut.
    if (static_cast<size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace posix

namespace {

// Reads one character from standard input; false at the end of input.
bool ReadCharacter(char& c) {
  while (true) {
    ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

class PosixShell : public Shell {
 public:
  std::string ExecutablePath() override { return posix::RunningExecutablePath(); }

  bool GetVersionText(const std::string& path, std::string& text) override {
    return posix::ReadEmbeddedVersion(path, text);
  }

  // Asks once on the terminal; an empty answer or the end of input cancels.
  bool AskForScript(std::string& path) override {
    if (!::isatty(STDIN_FILENO)) return false;
    std::fputs("Script to be converted: ", stdout);
    std::fflush(stdout);
    std::string answer;
    char c;
    bool any = false;
    while (ReadCharacter(c)) {
      any = true;
      if (c == '\n') break;
      answer += c;
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (!any || answer.empty()) return false;
    path = answer;
    return true;
  }

  // The child's log goes into a pipe, not to the terminal: the user sees it
  // only when the first phase fails. Its standard input is empty, so nothing
  // of it waits for a user who cannot see it.
  ChildResult RunChildAndWait(const std::string& executable,
                              const std::string& argumentText) override {
    ChildResult result;
    std::vector<std::string> arguments = posix::ChildArguments(argumentText);
    arguments.insert(arguments.begin(), executable);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The child's environment is this one's, with the variable that tells
    // it that its output is replaced at once.
    std::string mark = std::string(kFirstPhaseChildVariable) + "=1";
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    environment.push_back(mark.data());
    environment.push_back(nullptr);
    pid_t child;
    int spawned = ::posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(),
                                environment.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
      ::close(pipeEnds[0]);
      return result;
    }
    result.started = true;
    std::string shown;
    char buffer[1 << 14];
    while (true) {
      ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
      if (got > 0) {
        shown.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.signalled = WIFSIGNALED(status);
    result.status = result.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    AppendWithReturns(shown, result.log);
    return result;
  }

  // Beside the program, then where an installation keeps its data.
  std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) override {
    return yarshift::DefinitionsPlaces(besideProgram);
  }

  // Standard output holds the log in its buffer when it is no terminal.
  void ShowLog() override { std::fflush(stdout); }

  // Waits for Enter or Escape when someone is at the terminal.
  void MessageLoop() override {
    if (!::isatty(STDIN_FILENO)) return;
    std::fflush(stdout);
    // Without it a program waiting here looks hung. Standard error keeps
    // the hint out of the log, which is standard output.
    std::fputs("Press Enter or Escape to end.\n", stderr);
    std::fflush(stderr);
    termios saved;
    bool raw = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (raw) {
      // Escape must count at once, without waiting for the end of a line.
      termios keys = saved;
      keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      keys.c_cc[VMIN] = 1;
      keys.c_cc[VTIME] = 0;
      raw = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    char c;
    while (ReadCharacter(c)) {
      if (c == '\n' || c == '\r' || c == 27) break;
    }
    if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
};

}  // namespace

// The install rules set it from their folders; builds without them (the
// fuzz targets) get the usual layout.
#ifndef YARSHIFT_DATA_FROM_PROGRAM
#define YARSHIFT_DATA_FROM_PROGRAM "../share/yarshift"
#endif

// Beside the program, then the same name in the data folder of an
// installation, found relative to the program's folder, so that an installed
// program and one in its build folder both find theirs.
std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) {
  namespace fs = std::filesystem;
  fs::path beside(besideProgram);
  fs::path installed = beside.parent_path() / YARSHIFT_DATA_FROM_PROGRAM / beside.filename();
  return {besideProgram, installed.lexically_normal().string()};
}

std::unique_ptr<Shell> CreateShell(MessageLog& log) {
  // Standard output shows the log: line by line on a terminal, in large
  // blocks otherwise. It is flushed before the phase-one child starts, before
  // waiting for the user and when the process ends, so the order of the
  // lines stays that of the messages.
  if (::isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  } else {
    // stdio would pick a block of the file system's size (4 KB) for a
    // buffer it allocates itself. It uses this one until the process has
    // ended, after every destructor, so it is never freed.
    constexpr size_t kLogBlock = 1 << 16;
    static char* const block = new char[kLogBlock];
    std::setvbuf(stdout, block, _IOFBF, kLogBlock);
  }
  struct Shown {
    bool pendingReturn = false;
    std::string text;
  };
  auto shown = std::make_shared<Shown>();
  log.sink = [shown](const LogRecord& record) {
    shown->text.clear();
    posix::AppendLineFeeds(record.rendered, shown->pendingReturn, shown->text);
    std::fwrite(shown->text.data(), 1, shown->text.size(), stdout);
  };
  // Nothing on this system reads the log back: standard output is its copy.
  log.keepText = false;
  return std::make_unique<PosixShell>();
}

}  // namespace yarshift
