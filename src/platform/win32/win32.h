// Pieces of the Win32 backend that the entry point and the Windows tests use.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/run_control.h"
#include "log/message_log.h"
#include "model/host.h"

namespace yarshift::win32 {

// The registry key, under the current user, that keeps the window placement.
inline constexpr const char* kPlacementKey = "SOFTWARE\\Tolvane\\Yarshift\\Options";

// Size of a window that has no stored placement.
inline constexpr int32_t kDefaultWidth = 625;
inline constexpr int32_t kDefaultHeight = 300;

// Resource identifiers of the executable.
inline constexpr int kTitleString = 101;
inline constexpr int kClassString = 109;
inline constexpr int kLargeIcon = 107;
inline constexpr int kSmallIcon = 108;
inline constexpr int kLogControlId = 1;
inline constexpr int kExitCommand = 105;

// Where and how large the main window opens, in screen pixels.
struct Placement {
  int32_t x = CW_USEDEFAULT;
  int32_t y = CW_USEDEFAULT;
  int32_t width = kDefaultWidth;
  int32_t height = kDefaultHeight;
};

// The stored placement when its top-left corner, taken as unsigned numbers,
// lies before the desktop's right and bottom edges; otherwise the defaults.
// A stored corner with no stored size keeps the default size.
Placement LoadWindowPlacement();

// Stores the outer rectangle of `window` as "Left", "Top", "Width" and
// "Height"; stores nothing when the key cannot be created.
void SaveWindowPlacement(HWND window);

// The program's window and its log control.
struct LogWindow {
  HWND main = nullptr;
  HWND log = nullptr;
};

// Registers the class, creates the main window with its read-only log
// control and shows it with `showState`. False when the main window cannot
// be created.
bool CreateLogWindow(HINSTANCE instance, int showState, LogWindow& window);

// Adds `piece` at the end of the log control, or replaces its whole text.
void ShowInLog(HWND log, std::string_view piece, bool replace);

// The file services of the Win32 Host (see Host for what each promises).
FileKind KindOfPath(const std::string& path);
std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OpenFault& fault);
std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path, OpenFault& fault);
std::unique_ptr<ScriptLock> LockScriptFile(const std::string& path,
                                           const std::function<void()>& onWait);

// Splits a Windows path: "C:" drive, directory up to the last "\" or "/"
// (kept), base name and the extension after the last dot of the name.
PathParts SplitWindowsPath(std::string_view path);

// Joins the parts again; a directory without its trailing separator gets
// "\", an empty extension adds no dot.
std::string JoinWindowsPath(const PathParts& parts);

// True when both texts name the same path without regard to ASCII case,
// "/" and "\" counting as the same separator.
bool SameWindowsPath(std::string_view a, std::string_view b);

// The command line that starts `executable` with `argumentText`: the path,
// in double quotes when it holds a blank or a tab, one blank and the text.
std::string ChildCommandLine(std::string_view executable, std::string_view argumentText);

// "%u.%u.%u.%u" from the two halves of a file version, most significant
// first.
std::string VersionNumbers(uint32_t mostSignificant, uint32_t leastSignificant);

// The Win32 shell over an already created window; it makes the log control
// the sink of `log`, so `log` must outlive the shell.
std::unique_ptr<Shell> CreateWindowShell(MessageLog& log, const LogWindow& window);

}  // namespace yarshift::win32
