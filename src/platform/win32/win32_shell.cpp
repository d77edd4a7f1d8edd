// The Win32 Shell: the executable's path and version resource, the
// file-open dialog, the phase-one child and the message loop.
#include "platform/win32/win32.h"
// The dialog's declarations need those of windows.h first.
#include <commdlg.h>

#include <vector>

#include "platform/platform.h"

namespace yarshift {

namespace win32 {

namespace {

class Win32Shell : public Shell {
 public:
  std::string ExecutablePath() override {
    std::vector<char> buffer(MAX_PATH);
    while (true) {
      DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return std::string();
      // A path that filled the buffer may have been cut.
      if (length < buffer.size()) return std::string(buffer.data(), length);
      buffer.resize(buffer.size() * 2);
    }
  }

  bool GetVersionText(const std::string& path, std::string& text) override {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return false;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return false;
    void* block = nullptr;
    UINT length = 0;
    char root[] = "\\";
    if (!VerQueryValueA(data.data(), root, &block, &length) || block == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
      return false;
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
    if (info->dwSignature != 0xFEEF04BD) return false;
    text = VersionNumbers(info->dwFileVersionMS, info->dwFileVersionLS);
    return true;
  }

  bool AskForScript(std::string& path) override {
    char file[260] = "";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = "Yarvik files (*.yar)\0*.yar\0All files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrTitle = "Script to be converted:";
    dialog.lpstrDefExt = "yar";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog)) return false;
    path = file;
    return true;
  }

  // The child shows its log in a window of its own; only how it ended is
  // read here.
  ChildResult RunChildAndWait(const std::string& executable,
                              const std::string& argumentText) override {
    ChildResult result;
    std::string line = ChildCommandLine(executable, argumentText);
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
      return result;
    }
    result.started = true;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
    // A process ended from outside (TerminateProcess, an unhandled fault)
    // has the code it was given, which is no status of this program.
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
  }

  void MessageLoop() override {
    MSG message;
    // -1 is a failure of the call itself; looping on it would never end.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) override {
    return yarshift::DefinitionsPlaces(besideProgram);
  }
};

}  // namespace

std::unique_ptr<Shell> CreateWindowShell(MessageLog& log, const LogWindow& window) {
  HWND control = window.log;
  log.sink = [control](std::string_view piece, bool replace) {
    ShowInLog(control, piece, replace);
  };
  return std::make_unique<Win32Shell>();
}

}  // namespace win32

// The program and its data are kept in one folder on Windows.
std::vector<std::string> DefinitionsPlaces(const std::string& besideProgram) {
  return {besideProgram};
}

std::unique_ptr<Shell> CreateShell(MessageLog& log) {
  win32::LogWindow window;
  win32::CreateLogWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT, window);
  return win32::CreateWindowShell(log, window);
}

}  // namespace yarshift
