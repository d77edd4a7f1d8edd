// The Win32 side of the batch program.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "platform/platform.h"

namespace yarshift {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string LastError() {
  DWORD code = GetLastError();
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string message = text ? text : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

class Win32BatchSystem : public BatchSystem {
 public:
  std::string ExecutablePath() override {
    std::vector<char> buffer(MAX_PATH);
    while (true) {
      DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return std::string();
      if (length < buffer.size()) return std::string(buffer.data(), length);
      buffer.resize(buffer.size() * 2);
    }
  }

  std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) override {
    return yarshift::DefinitionsPlaces(besideProgram);
  }

  bool StandardErrorIsTerminal() override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  }

  bool WriteWholeFile(const std::string& path, std::string_view bytes,
                      std::string& error) override {
    std::string temporary = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(temporaryCounter++);
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = LastError();
      return false;
    }
    size_t done = 0;
    bool written = true;
    while (written && done < bytes.size()) {
      DWORD n = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
      written = WriteFile(file, bytes.data() + done, chunk, &n, nullptr) != 0 && n > 0;
      done += n;
    }
    written = written && FlushFileBuffers(file) != 0;
    if (!written) error = LastError();
    CloseHandle(file);
    if (written && !MoveFileExA(temporary.c_str(), path.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      written = false;
      error = LastError();
    }
    if (!written) DeleteFileA(temporary.c_str());
    return written;
  }
};

}  // namespace

std::unique_ptr<BatchSystem> CreateBatchSystem() { return std::make_unique<Win32BatchSystem>(); }

}  // namespace yarshift
