// Pieces of the Win32 backend that the entry point and the Windows tests use.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_control.h"
#include "log/message_log.h"
#include "model/host.h"
#include "model/paths.h"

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
// lies before the desktop's right and bottom edges, its size is at least
// 200 by 100 and some monitor shows part of it; otherwise the defaults.
// A stored corner with no stored size keeps the default size.
Placement LoadWindowPlacement();

// Stores the outer rectangle of `window` in its normal (restored) state,
// in screen coordinates, as "Left", "Top", "Width" and "Height", also when
// the window is maximised or minimised; stores nothing when the key cannot
// be created.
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

// The code pages the log's bytes are shown in: `codePage` is the process's
// own (the one of every path and argument); when it is UTF-8, the bytes that
// form no UTF-8 sequence are read in `singleByteCodePage`, the user's legacy
// single-byte code page, since version-2 script text is single-byte.
struct LogCodePages {
  UINT codePage = CP_ACP;
  UINT singleByteCodePage = 1252;
};

// The process's code page, and the ANSI code page of the user's locale
// (Windows-1252 where the locale names none, or names UTF-8 itself).
LogCodePages CurrentLogCodePages();

// The log's bytes as UTF-16 for the Unicode log control. In a UTF-8 process
// every well-formed UTF-8 sequence is one character and every other byte is
// a character of the single-byte code page; otherwise all of the text is
// read in the process's code page.
std::wstring DecodeLogText(std::string_view text, const LogCodePages& pages);

// Adds `text` at the end of the log control, wherever the user left the
// caret or selection, or replaces its whole text.
void ShowInLog(HWND log, std::wstring_view text, bool replace);

// The log control's view of the message log. Pieces are gathered and shown
// in batches, so that a long conversion does not repaint the control for
// every message; Show brings the control up to date.
class LogView {
 public:
  explicit LogView(HWND control);
  // Gathers `piece`; shows what is gathered when the last showing is a
  // while ago or much has been gathered.
  void Add(std::string_view piece, bool replace);
  // Shows everything gathered and repaints the control once.
  void Show();

 private:
  HWND control_;
  LogCodePages pages_;
  std::string pending_;
  bool replace_ = false;
  DWORD lastShown_ = 0;
};

// The file services of the Win32 Host (see Host for what each promises).
FileKind KindOfPath(const std::string& path);
// Full path of the running executable; empty when it cannot be read.
std::string RunningExecutablePath();

// `path`, a path in the process's code page (UTF-8 through the manifest),
// in UTF-16 for the wide calls, as it stands (no full form, no prefix).
std::wstring WidePath(const std::string& path);

// The full form of the UTF-16 path `wide` from GetFullPathNameW, which takes
// paths of any length; empty when the system cannot resolve it.
std::wstring FullWidePath(const std::wstring& wide);

// The path to hand to the system's wide calls for `path`, a path in the
// process's code page (UTF-8 through the manifest): its UTF-16 text, and for a path too long for
// the classic calls its full form with the \\?\ prefix (\\?\UNC\ for a share), which has no such
// limit; with `always`, that form whatever the length (for a folder whose
// names below it may make longer paths).
std::wstring SystemPath(const std::string& path, bool always = false);

std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OpenFault& fault);
std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path, OpenFault& fault);
std::unique_ptr<ScriptLock> LockScriptFile(const std::string& path,
                                           const std::function<void()>& onWait);
void RemoveTemporaryFiles(const std::string& path);
// The system's reason for the last refused open or create on this thread.
std::string LastFailureText();
EntryKind EntryKindOfPath(const std::string& path);
FolderListing ListFolderNames(const std::string& path);
bool FileModificationTime(const std::string& path, FileTime& time);
bool SetFileModificationTime(const std::string& path, FileTime time);
bool CreateFolderChain(const std::string& path);

// The system's text for error `error` ("Access is denied"), without its
// closing full stop.
std::string ErrorText(DWORD error);

// The command line that starts `executable` with `argumentText`: the path,
// in double quotes when it holds a blank or a tab, one blank and the text.
std::string ChildCommandLine(std::string_view executable, std::string_view argumentText);

// "%u.%u.%u.%u" from the two halves of a file version, most significant
// first.
std::string VersionNumbers(uint32_t mostSignificant, uint32_t leastSignificant);

// The Win32 shell over an already created window.
class WindowShell : public Shell {
 public:
  // Brings the log control up to date with the log.
  void ShowLog() override = 0;
  // Called by the conversion before each script line: now and then takes
  // the window's messages (but no keys, which wait for the end of the run),
  // so that the window repaints, moves and can be closed; true once the
  // user closed it during the run.
  virtual bool StopRequested() = 0;
};

// What the main window does with its close button: while `converting`, a
// close only sets `stop`.
struct CloseState {
  bool converting = false;
  bool stop = false;
};

// The window property that points to the main window's CloseState.
inline constexpr const char* kCloseStateProperty = "YarshiftCloseState";

// The window property set once the run has ended and the window waits for
// the user: a program that drives the window (the tests) reads the log then.
inline constexpr const char* kRunEndedProperty = "YarshiftRunEnded";

// The Win32 shell over an already created window; it makes the log control
// the sink of `log`, so `log` must outlive the shell. The shell shows the
// log before every wait for the user or the child, and after the child has
// ended it makes its window the active one with the focus in the log.
std::unique_ptr<WindowShell> CreateWindowShell(MessageLog& log, const LogWindow& window);

// `text` in UTF-8; empty when it cannot be converted.
std::string Utf8FromWide(std::wstring_view text);

// The process's arguments after the program name, read from the UTF-16
// command line and given in UTF-8, whatever the ANSI code page.
std::vector<std::string> Utf8Arguments();

// The length of `text` without a UTF-8 sequence its end cuts short.
size_t CompleteUtf8Length(std::string_view text);

// A stream buffer that writes to a console as UTF-16: UTF-8 sequences as
// their characters, every other byte (script text is single-byte) in the
// user's single-byte code page, as the log window shows them. Whole lines
// go out as they are written, as a terminal shows them elsewhere, so that
// the lines of standard output and standard error keep their order. Not for
// several threads at once.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console);
  ~ConsoleBuffer() override;

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool Flush(bool all);
  // Writes the first `ready` bytes of what is pending.
  bool Write(size_t ready);
  // Writes what is pending up to its last line end, if it holds one.
  void WriteLines();
  HANDLE console_;
  LogCodePages pages_;
  std::string pending_;
};

// The batch program's standard output and error while it runs: a console
// is written through a ConsoleBuffer and its output code page is UTF-8,
// restored when this ends; a file or a pipe is std::cout or std::cerr.
class ConsoleOutputs {
 public:
  ConsoleOutputs();
  ~ConsoleOutputs();
  ConsoleOutputs(const ConsoleOutputs&) = delete;
  ConsoleOutputs& operator=(const ConsoleOutputs&) = delete;
  std::ostream& Out() { return *out_; }
  std::ostream& Err() { return *err_; }

 private:
  std::ostream* StreamFor(DWORD which, std::ostream& standard,
                          std::unique_ptr<ConsoleBuffer>& buffer);
  UINT outputPage_;
  std::unique_ptr<ConsoleBuffer> outBuffer_, errBuffer_;
  std::unique_ptr<std::ostream> outStream_, errStream_;
  std::ostream* out_ = &std::cout;
  std::ostream* err_ = &std::cerr;
};

// A stream buffer that reads what is typed at a console as UTF-8, whatever
// the console's input code page; a Ctrl+Z ends the input, as it ends typed
// input at a prompt.
class ConsoleInputBuffer : public std::streambuf {
 public:
  explicit ConsoleInputBuffer(HANDLE console) : console_(console) {}

 protected:
  int underflow() override;

 private:
  HANDLE console_;
  std::string read_;
  bool ended_ = false;
};

// The batch program's standard input: read through a ConsoleInputBuffer
// when it is a console, std::cin (bytes as they are) otherwise.
class ConsoleInput {
 public:
  ConsoleInput();
  std::istream& In() { return buffer_ ? stream_ : std::cin; }

 private:
  std::unique_ptr<ConsoleInputBuffer> buffer_;
  std::istream stream_{nullptr};
};

// Tells the user, where a program without a window can be heard (standard
// error and the debugger output), that the window cannot be created.
void ReportNoWindow(DWORD error);

}  // namespace yarshift::win32
