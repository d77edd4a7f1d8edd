// yarshift-batch.exe writing to a real console, as a user at a command
// prompt sees it: this program makes a console of its own, sets its output
// code page to 437 (the prompt's usual one, where UTF-8 bytes would show as
// mojibake), runs the batch on a folder and a script named outside every
// single-byte code page with its standard output and error on that console,
// and reads back what the console's screen buffer holds. The paths must show
// as their characters, a Windows-1252 byte of the script as its character,
// and the console's code page must be 437 again when the batch has ended,
// also when Ctrl+C has ended it mid-run.
//
// Usage: yarshift_console_test <yarshift-batch.exe> <work folder>
// The work folder gets a copy of nothing but the fixture it writes; the
// batch finds its definitions file beside itself.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"

using namespace yarshift::windows_test;

namespace {

constexpr DWORD kLimit = 60000;
constexpr UINT kPromptCodePage = 437;
constexpr SHORT kBufferWidth = 300;
constexpr SHORT kBufferHeight = 400;

bool WriteWideFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(file);
  return ok;
}

// The console's screen buffer as text: each row without its trailing
// blanks, rows joined with a line feed.
std::wstring ScreenText(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::wstring text;
  if (!GetConsoleScreenBufferInfo(console, &info)) return text;
  std::vector<wchar_t> row(info.dwSize.X);
  for (SHORT y = 0; y <= info.dwCursorPosition.Y && y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(console, row.data(), info.dwSize.X, COORD{0, y}, &read)) {
      break;
    }
    std::wstring line(row.data(), read);
    while (!line.empty() && line.back() == L' ') line.pop_back();
    text += line + L"\n";
  }
  return text;
}

// Starts the batch with `arguments` in `folder`, its standard output and
// error on `console`.
bool StartOnConsole(const std::wstring& batch, const std::wstring& arguments,
                    const std::wstring& folder, HANDLE console, PROCESS_INFORMATION& process) {
  std::wstring line = L"\"" + batch + L"\" " + arguments;
  std::vector<wchar_t> commandLine(line.begin(), line.end());
  commandLine.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = console;
  startup.hStdError = console;
  return CreateProcessW(batch.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &process) != 0;
}

// Runs the batch as above and waits for it; false when it could not be
// started or did not end.
bool RunOnConsole(const std::wstring& batch, const std::wstring& arguments,
                  const std::wstring& folder, HANDLE console, DWORD& code) {
  PROCESS_INFORMATION process{};
  if (!StartOnConsole(batch, arguments, folder, console, process)) return false;
  bool ended = WaitForSingleObject(process.hProcess, kLimit) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 99);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended;
}

// Starts the batch on a script long enough to take seconds, presses Ctrl+C
// on the console once the batch has set its code page, and checks that the
// run stopped (no output) and the code page is the prompt's again.
void Interrupted(const std::wstring& batch, const std::wstring& work, HANDLE console) {
  std::string big;
  for (int i = 0; i < 4000000; ++i) big += "Let, count, 0\r\n";
  const std::wstring script = work + L"\\big.yar";
  DeleteFileW((work + L"\\big.ya3").c_str());
  Check(WriteWideFile(script, big), "Ctrl+C: fixture script written");
  PROCESS_INFORMATION process{};
  if (!StartOnConsole(batch, L"big.yar", work, console, process)) {
    Check(false, "Ctrl+C: the batch starts");
    return;
  }
  const DWORD start = GetTickCount();
  while (GetConsoleOutputCP() == kPromptCodePage && GetTickCount() - start < kLimit &&
         WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
  }
  // This program lets the key pass; the batch shares its console.
  SetConsoleCtrlHandler(nullptr, TRUE);
  Check(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0, "Ctrl+C is pressed");
  const bool ended = WaitForSingleObject(process.hProcess, kLimit) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 99);
  Check(ended, "Ctrl+C: the batch ends");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  Check(GetFileAttributesW((work + L"\\big.ya3").c_str()) == INVALID_FILE_ATTRIBUTES,
        "Ctrl+C: the run stopped before its output was committed");
  Check(GetConsoleOutputCP() == kPromptCodePage,
        "after Ctrl+C the console's output code page is 437 again, got " +
            std::to_string(GetConsoleOutputCP()));
  DeleteFileW(script.c_str());
}

void ClearScreen(HANDLE console) {
  DWORD written = 0;
  FillConsoleOutputCharacterW(console, L' ', kBufferWidth * kBufferHeight, COORD{0, 0}, &written);
  SetConsoleCursorPosition(console, COORD{0, 0});
}

// Three scripts with an error each, converted one after the other: each
// script's error line (standard error) comes before its result line
// (standard output), and both before the next script's, as on a terminal
// elsewhere.
void InOrder(const std::wstring& batch, const std::wstring& work, HANDLE console) {
  const std::wstring folder = work + L"\\order";
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const wchar_t* name : {L"a", L"b", L"c"}) {
    DeleteFileW((folder + L"\\" + name + L".ya3").c_str());
    Check(WriteWideFile(folder + L"\\" + name + L".yar", "Bogus, x\r\n"), "order: fixture");
  }
  ClearScreen(console);
  DWORD code = 99;
  Check(RunOnConsole(batch, L"-j 1 order", work, console, code) && code == 2,
        "order: the batch ends with exit 2, got " + std::to_string(code));
  const std::wstring screen = ScreenText(console);
  size_t at = 0;
  for (const wchar_t* name : {L"a", L"b", L"c"}) {
    for (const std::wstring& line :
         {std::wstring(L"order\\") + name + L".yar:1: error[YS201]",
          std::wstring(L"order\\") + name + L".yar: converted with things to check"}) {
      const size_t found = screen.find(line, at);
      Check(found != std::wstring::npos,
            "order: \"" + Narrow(line) + "\" in its place, the console showed:\n" + Narrow(screen));
      if (found != std::wstring::npos) at = found + line.size();
    }
  }
}

// Types `text` on the console's keyboard: a key press and release for each
// character, Enter as a carriage return.
void TypeOnConsole(HANDLE input, const std::wstring& text) {
  std::vector<INPUT_RECORD> records;
  for (wchar_t c : text) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.uChar.UnicodeChar = c;
    record.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
    record.Event.KeyEvent.bKeyDown = TRUE;
    records.push_back(record);
    record.Event.KeyEvent.bKeyDown = FALSE;
    records.push_back(record);
  }
  DWORD written = 0;
  WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written);
}

// The list of scripts typed at the console (--files-from -): a name outside
// the console's code page reaches the batch as typed, and Ctrl+Z ends the
// list (the batch read on past it, waiting for more).
void TypedList(const std::wstring& batch, const std::wstring& work, HANDLE console,
               const std::wstring& named) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  Check(input != INVALID_HANDLE_VALUE, "typed list: the console's input is opened");
  if (input == INVALID_HANDLE_VALUE) return;
  HANDLE before = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, input);
  ClearScreen(console);
  TypeOnConsole(input, named + L"\r\x1a\r");
  DWORD code = 99;
  Check(RunOnConsole(batch, L"--check --files-from -", work, console, code),
        "typed list: the batch ends");
  const std::wstring screen = ScreenText(console);
  // The plain run above left its output: up to date, with its marker.
  Check(
      code == 2 && screen.find(named + L": converted with things to check, 1 marker, up to date") !=
                       std::wstring::npos,
      "typed list: the typed script is checked (exit 2), got " + std::to_string(code) +
          ", the console showed:\n" + Narrow(screen));
  SetStdHandle(STD_INPUT_HANDLE, before);
  CloseHandle(input);
}

bool Shows(const std::wstring& screen, const std::wstring& part, const std::string& what) {
  bool ok = screen.find(part) != std::wstring::npos;
  Check(ok, what + ": the console shows \"" + Narrow(part) + "\"");
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: yarshift_console_test <yarshift-batch.exe> <work folder>\n");
    return 2;
  }
  wchar_t full[MAX_PATH];
  GetFullPathNameW(argv[1], MAX_PATH, full, nullptr);
  const std::wstring batch = full;
  GetFullPathNameW(argv[2], MAX_PATH, full, nullptr);
  const std::wstring work = full;
  const std::wstring folder = L"Ünïcødé dir";
  const std::wstring script = L"café €.yar";
  CreateDirectoryW(work.c_str(), nullptr);
  CreateDirectoryW((work + L"\\" + folder).c_str(), nullptr);
  DeleteFileW((work + L"\\" + folder + L"\\café €.ya3").c_str());
  // The script's bytes are Windows-1252, as an old script's are: a comment
  // ("Grüße, café") that --diff shows as it is copied to the output, and a
  // statement unknown ("Café") whose error line names it after the path.
  Check(WriteWideFile(work + L"\\" + folder + L"\\" + script,
                      "; Gr\xfc\xdf"
                      "e, caf\xe9\r\nLet, count, 0\r\nCaf\xe9, x\r\n"),
        "fixture script written");

  // A console of this program's own, whatever Wine handed it.
  FreeConsole();
  Check(AllocConsole() != 0, "a console is made");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  Check(console != INVALID_HANDLE_VALUE, "the console's screen buffer is opened");
  if (console == INVALID_HANDLE_VALUE) return ReportChecks("windows console");
  SetConsoleScreenBufferSize(console, COORD{kBufferWidth, kBufferHeight});
  Check(SetConsoleOutputCP(kPromptCodePage) != 0, "the console's output code page is 437");

  DWORD code = 99;
  const std::wstring named = L"\"" + folder + L"\\" + script + L"\"";
  Check(RunOnConsole(batch, L"--diff " + named, work, console, code), "--diff: the batch ends");
  Check(code == 1, "--diff of a script never converted: exit 1, got " + std::to_string(code));
  std::wstring screen = ScreenText(console);
  Shows(screen, L"+; Grüße, café", "--diff");
  Shows(screen, folder + L"\\" + script + L": converted with things to check", "--diff");
  Check(GetConsoleOutputCP() == kPromptCodePage,
        "after the batch the console's output code page is 437 again, got " +
            std::to_string(GetConsoleOutputCP()));

  // A plain run's error line: a UTF-8 path and a Windows-1252 word in one.
  ClearScreen(console);
  Check(RunOnConsole(batch, named, work, console, code), "a run: the batch ends");
  Check(code == 2, "a run: exit 2, got " + std::to_string(code));
  screen = ScreenText(console);
  Shows(screen, folder + L"\\" + script + L":3: error[YS201]: Statement unknown :  Café", "a run");
  Check(screen.find(L"Ã") == std::wstring::npos, "a run: no UTF-8 byte shows as its own character");
  Check(GetConsoleOutputCP() == kPromptCodePage, "after a run the code page is 437 again");
  InOrder(batch, work, console);
  TypedList(batch, work, console, folder + L"\\" + script);
  // Ctrl+C mid-run ends the batch without its destructors; the code page
  // must come back all the same.
  ClearScreen(console);
  Interrupted(batch, work, console);
  screen = ScreenText(console);
  if (ReportChecks("windows console") != 0) {
    std::fprintf(stderr, "the console showed:\n%s", Narrow(screen).c_str());
    return 1;
  }
  return 0;
}
