// Driving Yarshift.exe from another Windows process: start it, wait until
// its window takes input, read its log control, end it, and read the
// placement it keeps in the registry.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace yarshift::windows_test {

// Counts a check of a test program; a failed one is printed at once.
void Check(bool ok, const std::string& what);

// Prints "<suite>: N passed, N failed" and gives the exit code of the test
// program: 0 when no check failed.
int ReportChecks(const char* suite);

// A started copy of the program.
struct Started {
  PROCESS_INFORMATION process{};
  bool ok = false;
};

// Starts `executable` with `argumentText` in `folder` (the current folder
// when empty).
Started Start(const std::string& executable, const std::string& argumentText,
              const std::string& folder);

// The program's main window (class "YARSHIFT") of the process `id`, waiting
// up to `milliseconds` for it to appear; null when the process ended first
// or the time ran out.
HWND FindMainWindow(DWORD id, HANDLE process, DWORD milliseconds);

// A top-level window of process `id` with the title `title`, waited for as
// above.
HWND FindWindowOfProcess(DWORD id, HANDLE process, const char* className, const char* title,
                         DWORD milliseconds);

// Waits until the thread of `window` takes messages (so the conversion is
// over and the message loop runs); false when the window went away or the
// time ran out.
bool WaitUntilTakingInput(HWND window, DWORD milliseconds);

// The text of the log control of `window`, read with WM_GETTEXT.
bool ReadLog(HWND window, std::string& text);

// Waits for the process to end; false on time-out (the process is then
// ended). `code` receives its exit code.
bool WaitForExit(Started& started, DWORD milliseconds, DWORD& code);

// Ends a process this test started and closes its handles.
void Stop(Started& started);

// Presses a key in the log control: a key-down message that the program's
// message loop translates into the character.
void PressKey(HWND window, UINT virtualKey);

// The four placement values; false for each one missing.
struct StoredPlacement {
  bool keyExists = false;
  bool hasLeft = false, hasTop = false, hasWidth = false, hasHeight = false;
  int32_t left = 0, top = 0, width = 0, height = 0;
};
StoredPlacement ReadPlacement();
void DeletePlacement();
void WritePlacement(int32_t left, int32_t top, int32_t width, int32_t height);

// Saves what the screen shows of `window` as a 24-bit BMP file.
bool SaveScreenshot(HWND window, const std::string& path);

// Whole files.
bool ReadFileBytes(const std::string& path, std::string& bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// `path` made full against the current folder.
std::string FullPathOf(const char* path);

// Copies the window tests' fixture (Yarshift.dat and script.yar) from the
// folder `fixture` into `work`, a check for each file.
void CopyWindowFixture(const std::string& fixture, const std::string& work);

// The UTF-8 form of a UTF-16 text.
std::string Narrow(const std::wstring& text);

}  // namespace yarshift::windows_test
