// The Win32 Shell: the executable's path and version resource, the
// file-open dialog, the phase-one child and the message loop.
#include "platform/win32/win32.h"
// The dialog's declarations need those of windows.h first.
#include <commdlg.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace yarshift {

namespace win32 {

namespace {

class Win32Shell : public WindowShell {
 public:
  Win32Shell(const LogWindow& window, std::shared_ptr<LogView> view)
      : window_(window), view_(std::move(view)) {
    if (window_.main != nullptr) SetPropA(window_.main, kCloseStateProperty, &close_);
  }
  ~Win32Shell() override {
    if (window_.main != nullptr && IsWindow(window_.main)) {
      RemovePropA(window_.main, kCloseStateProperty);
    }
  }

  void ShowLog() override { view_->Show(); }

  bool StopRequested() override {
    // A few times a second is enough for a click; the clock costs nothing.
    if (!close_.stop && GetTickCount() - lastTaken_ >= kTakeEveryMilliseconds) {
      // What the log gathered shows now, not only when the next message
      // comes: a long run of lines without messages would leave it stale.
      view_->Show();
      TakeMessagesButKeys();
      lastTaken_ = GetTickCount();
    }
    return close_.stop;
  }

  std::string ExecutablePath() override { return RunningExecutablePath(); }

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
    ShowLog();
    char file[260] = "";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    // Owned by the main window, the dialog stays above it and the window
    // takes no key (an Enter in the log would end the program) while the
    // dialog is open.
    dialog.hwndOwner = window_.main;
    dialog.lpstrFilter = "Yarvik files (*.yar)\0*.yar\0All files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrTitle = "Script to be converted:";
    dialog.lpstrDefExt = "yar";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    const bool chosen = GetOpenFileNameA(&dialog) != 0;
    // The dialog was the active window: without this, Enter and Escape go
    // nowhere until the user clicks in the log.
    TakeFocus();
    if (!chosen) return false;
    path = file;
    return true;
  }

  // Two windows of two runs tell apart by their titles.
  void ShowScript(const std::string& path) override {
    close_.converting = true;
    if (window_.main == nullptr) return;
    const size_t slash = path.find_last_of("\\/");
    std::string title = "Yarshift - " + path.substr(slash == std::string::npos ? 0 : slash + 1);
    SetWindowTextW(window_.main, DecodeLogText(title, CurrentLogCodePages()).c_str());
  }

  // The child shows its log in a window of its own; only how it ended is
  // read here.
  ChildResult RunChildAndWait(const std::string& executable,
                              const std::string& argumentText) override {
    ShowLog();
    ChildResult result;
    std::string line = ChildCommandLine(executable, argumentText);
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    std::vector<char> environment = ChildEnvironment();
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        environment.data(), nullptr, &startup, &process)) {
      return result;
    }
    result.started = true;
    WaitTakingMessages(process);
    DWORD code = 1;
    if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
    // A process ended from outside (TerminateProcess, an unhandled fault)
    // has the code it was given, which is no status of this program.
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    TakeFocus();
    return result;
  }

  void MessageLoop() override {
    ShowLog();
    close_.converting = false;
    if (window_.main != nullptr) {
      SetPropA(window_.main, kRunEndedProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
    }
    // Closed during the conversion: the window closes now, as it was asked.
    if (close_.stop && window_.main != nullptr && IsWindow(window_.main)) {
      PostMessageA(window_.main, WM_CLOSE, 0, 0);
    }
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

 private:
  // This process's environment block with the variable that tells the
  // child that its output is replaced at once.
  static std::vector<char> ChildEnvironment() {
    std::vector<char> block;
    if (char* strings = GetEnvironmentStringsA()) {
      for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        block.insert(block.end(), entry, entry + std::strlen(entry) + 1);
      }
      FreeEnvironmentStringsA(strings);
    }
    const std::string mark = std::string(kFirstPhaseChildVariable) + "=1";
    block.insert(block.end(), mark.begin(), mark.end());
    block.push_back('\0');
    block.push_back('\0');
    return block;
  }

  // The child's window was the active one; when it closes, nothing need
  // make this window active again, and Enter or Escape would go nowhere
  // until the user clicks it.
  void TakeFocus() {
    if (window_.main == nullptr) return;
    SetForegroundWindow(window_.main);
    SetActiveWindow(window_.main);
    if (window_.log != nullptr) SetFocus(window_.log);
  }

  static constexpr DWORD kTakeEveryMilliseconds = 100;

  // Dispatches the waiting messages other than keys; a quit message is put
  // back for the message loop.
  void TakeMessagesButKeys() {
    MSG message;
    for (auto [first, last] : {std::pair<UINT, UINT>{0, WM_KEYFIRST - 1},
                               std::pair<UINT, UINT>{WM_KEYLAST + 1, 0xFFFFFFFF}}) {
      while (PeekMessageA(&message, nullptr, first, last, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(message.wParam));
          close_.stop = true;
          return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }

  // Waits for the child while the window keeps taking its messages; a
  // close of this window asks the child's windows to close, which stops the
  // child's conversion.
  void WaitTakingMessages(const PROCESS_INFORMATION& process) {
    bool childAsked = false;
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
      TakeMessagesButKeys();
      if (close_.stop && !childAsked) {
        childAsked = true;
        EnumThreadWindows(
            process.dwThreadId,
            [](HWND child, LPARAM) -> BOOL {
              PostMessageA(child, WM_CLOSE, 0, 0);
              return TRUE;
            },
            0);
      }
    }
  }

  LogWindow window_;
  std::shared_ptr<LogView> view_;
  CloseState close_;
  DWORD lastTaken_ = 0;
};

}  // namespace

std::unique_ptr<WindowShell> CreateWindowShell(MessageLog& log, const LogWindow& window) {
  auto view = std::make_shared<LogView>(window.log);
  log.sink = [view](const LogRecord& record) { view->Add(record.rendered, record.replace); };
  return std::make_unique<Win32Shell>(window, view);
}

void ReportNoWindow(DWORD error) {
  std::string message = "Yarshift: the program window cannot be created (system error " +
                        std::to_string(error) + "); nothing was converted.\r\n";
  // A program of the Windows subsystem has a standard error only when its
  // starter handed one over; the debugger output is there in any case.
  HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(standardError, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
  }
  OutputDebugStringA(message.c_str());
}

std::string RunningExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A path that filled the buffer may have been cut.
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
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
