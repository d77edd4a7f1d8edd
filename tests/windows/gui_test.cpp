// Yarshift.exe driven from outside, as a user meets it: the window found by
// its class name, the log read from its control, the program ended with a
// close, with Enter and with Escape, and the placement in the registry
// checked after each; the focus after two phases; the file-open dialog when
// no script is named, with the log clicked and selected while it is up.
//
// Usage: yarshift_gui_test <Yarshift.exe> <fixture folder> <output folder>
// Leaves the screenshot yarshift-window.bmp in the output folder.
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver.h"

using namespace yarshift::windows_test;

namespace {

constexpr DWORD kLimit = 60000;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

RECT RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ")";
}

// A started program whose conversion is over and whose window takes input.
struct Session {
  Started started;
  HWND window = nullptr;
  std::string log;
};

Session Open(const std::string& program, const std::string& arguments, const std::string& work) {
  Session session;
  session.started = Start(program, arguments, work);
  if (!session.started.ok) return session;
  session.window =
      FindMainWindow(session.started.process.dwProcessId, session.started.process.hProcess, kLimit);
  if (session.window != nullptr && WaitUntilTakingInput(session.window, kLimit)) {
    ReadLog(session.window, session.log);
  } else {
    session.window = nullptr;
  }
  return session;
}

DWORD Finish(Session& session, const std::string& what) {
  DWORD code = 99;
  Check(WaitForExit(session.started, kLimit, code), what + ": the program ends");
  Stop(session.started);
  return code;
}

bool SamePlacement(const StoredPlacement& stored, int32_t left, int32_t top, int32_t width,
                   int32_t height) {
  return stored.hasLeft && stored.hasTop && stored.hasWidth && stored.hasHeight &&
         stored.left == left && stored.top == top && stored.width == width &&
         stored.height == height;
}

std::string Describe(const StoredPlacement& s) {
  if (!s.keyExists) return "(no key)";
  return "(" + std::to_string(s.left) + "," + std::to_string(s.top) + " " +
         std::to_string(s.width) + "x" + std::to_string(s.height) + ")";
}

void ConvertAndClose(const std::string& program, const std::string& work,
                     const std::string& output) {
  DeletePlacement();
  DeleteFileA((work + "\\script.ya3").c_str());
  Session session = Open(program, "script.yar Yarshift.dat", work);
  Check(session.window != nullptr, "two phases: the window takes input after the conversion");
  if (session.window == nullptr) return;
  const std::string& log = session.log;
  Check(log.rfind("\tConverter Yarshift [Version 1.0.5]\r\n", 0) == 0,
        "the log opens with the banner");
  Check(Contains(log, "\r\nERROR at line : 4\r\n\tStatement unknown :  Bogus\r\n"),
        "the log holds the error with its line number");
  Check(log.ends_with("\r\nEnd of Conversion of script.yar (4 lines)\r\n"),
        "the log ends with the end-of-conversion line");
  Check(Exists(work + "\\script.ya3"), "the output script is written");
  Check(!Exists(work + "\\script.in_"), "the parent deletes the child's reference file");
  RECT rect = RectOf(session.window);
  Check(rect.right - rect.left == 625 && rect.bottom - rect.top == 300,
        "no stored placement: 625 by 300, got " + Describe(rect));

  SetForegroundWindow(session.window);
  Sleep(500);
  Check(SaveScreenshot(session.window, output + "\\yarshift-window.bmp"), "screenshot saved");

  PostMessageA(session.window, WM_CLOSE, 0, 0);
  // The script's unknown statement is an error line: converted, to be checked.
  Check(Finish(session, "close") == 2, "a converted script with an error gives exit code 2");
  StoredPlacement stored = ReadPlacement();
  Check(SamePlacement(stored, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
        "a close stores the placement " + Describe(rect) + ", got " + Describe(stored));
}

void RestoreAndEndWithKey(const std::string& program, const std::string& work, UINT key,
                          const std::string& name) {
  Session session = Open(program, "script.yar /1 Yarshift.dat", work);
  Check(session.window != nullptr, name + ": the window takes input");
  if (session.window == nullptr) return;
  RECT rect = RectOf(session.window);
  Check(rect.left == 60 && rect.top == 70 && rect.right - rect.left == 720 &&
            rect.bottom - rect.top == 420,
        name + ": the stored placement is restored, got " + Describe(rect));
  // Moved now, so that a store would show.
  MoveWindow(session.window, 200, 150, 650, 350, TRUE);
  PressKey(session.window, key);
  Check(Finish(session, name) == 2, name + ": exit code 2");
  StoredPlacement stored = ReadPlacement();
  Check(SamePlacement(stored, 60, 70, 720, 420), name + " stores nothing, got " + Describe(stored));
}

void NegativeCorner(const std::string& program, const std::string& work) {
  WritePlacement(-32000, -32000, 160, 28);
  Session session = Open(program, "script.yar /1 Yarshift.dat", work);
  Check(session.window != nullptr, "negative corner: the window takes input");
  if (session.window == nullptr) return;
  RECT rect = RectOf(session.window);
  Check(rect.right - rect.left == 625 && rect.bottom - rect.top == 300 && rect.left > -1000,
        "a stored negative corner gives the defaults, got " + Describe(rect));
  PostMessageA(session.window, WM_CLOSE, 0, 0);
  Finish(session, "negative corner");
}

void DialogCancelled(const std::string& program, const std::string& work) {
  Started started = Start(program, "", work);
  Check(started.ok, "dialog: the program starts");
  if (!started.ok) return;
  HWND dialog = FindWindowOfProcess(started.process.dwProcessId, started.process.hProcess, "#32770",
                                    "Script to be converted:", kLimit);
  Check(dialog != nullptr, "no script named: the file-open dialog opens");
  HWND window = FindMainWindow(started.process.dwProcessId, started.process.hProcess, kLimit);
  if (window != nullptr) {
    // The dialog is owned by the window, which takes no input while it is
    // up: an Enter in the log cannot end the program.
    Check(!IsWindowEnabled(window), "dialog: the window takes no input while the dialog is up");
    // Messages reaching the log all the same (a click puts the caret at the
    // start, then a part of the banner is selected, as a drag would) leave
    // the log in order.
    HWND control = GetDlgItem(window, 1);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    SendMessageA(control, EM_SETSEL, 3, 12);
  }
  if (dialog != nullptr) {
    // Cancel as the button would.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  std::string log;
  DWORD start = GetTickCount();
  while (window != nullptr && GetTickCount() - start < kLimit && ReadLog(window, log) &&
         !Contains(log, "located in the same directory as Yarshift.exe")) {
    Sleep(100);
  }
  Check(log.rfind("\tConverter Yarshift [Version 1.0.5]\r\n"
                  "\tConverts Yarvik V2 scripts (.yar) into Yarvik V3 scripts (.ya3)\r\n"
                  "\r\nERROR : Bad Command line : \r\n\r\n"
                  "Yarshift source [/C] [/R] [/1] [/Q] [/G] [/P] [/S] [deffile]\r\n",
                  0) == 0,
        "a click and a selection during the dialog leave the banner whole and the usage text "
        "after it");
  Check(Contains(log, "\tlocated in the same directory as Yarshift.exe\r\n"),
        "the whole usage text is shown");
  Check(!Contains(log, "End of Conversion"), "nothing is converted");
  if (window != nullptr) PressKey(window, VK_ESCAPE);
  DWORD code = 99;
  Check(WaitForExit(started, kLimit, code) && code == 1, "nothing converted gives exit code 1");
  Stop(started);
}

std::string TitleOf(HWND window) {
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  return title;
}

// The command line reaches the program whole: a quoted name that begins
// with a blank was read without it and converted another script (lead.yar,
// replacing its output). It is refused, and nothing is converted.
void LeadingBlankRefused(const std::string& program, const std::string& work) {
  std::string bytes;
  Check(ReadFileBytes(work + "\\script.yar", bytes) &&
            WriteFileBytes(work + "\\ lead.yar", bytes) &&
            WriteFileBytes(work + "\\lead.yar", bytes),
        "leading blank: fixture scripts");
  DeleteFileA((work + "\\lead.ya3").c_str());
  Session session = Open(program, "\" lead.yar\" /1 /Q Yarshift.dat", work);
  Check(session.window != nullptr, "leading blank: the window waits for the user");
  if (session.window == nullptr) return;
  Check(Contains(session.log,
                 "Argument with blanks at its ends cannot be read as written, nothing converted "
                 ":   lead.yar\r\n"),
        "leading blank: the name is refused, got " + session.log);
  Check(!Exists(work + "\\lead.ya3") && !Exists(work + "\\ lead.ya3"),
        "leading blank: nothing is converted");
  PostMessageA(session.window, WM_CLOSE, 0, 0);
  Check(Finish(session, "leading blank") == 1, "leading blank: exit code 1");
}

// Presses and releases a key as the keyboard would: it goes to whatever
// window has the focus.
void TypeKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof input[0]);
}

// Presses `key` with Ctrl held down.
void TypeWithControl(WORD key) {
  INPUT input[4] = {};
  for (INPUT& one : input) one.type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[3].ki.wVk = VK_CONTROL;
  input[1].ki.wVk = input[2].ki.wVk = key;
  input[2].ki.dwFlags = input[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, input, sizeof input[0]);
}

// After a two-phase run the child's window has closed; the parent's window
// must be the active one with the focus in the log, so that Ctrl+A typed on
// the keyboard selects the log and Enter ends the program without a click.
void FocusAfterTwoPhases(const std::string& program, const std::string& work) {
  Session session = Open(program, "script.yar Yarshift.dat", work);
  Check(session.window != nullptr, "focus: the window takes input after two phases");
  if (session.window == nullptr) return;
  Check(GetForegroundWindow() == session.window, "after two phases the window is active");
  Check(TitleOf(session.window) == "Yarshift - script.yar",
        "the title names the script, got \"" + TitleOf(session.window) + "\"");
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(session.window, nullptr), &thread);
  Check(thread.hwndFocus == GetDlgItem(session.window, 1),
        "after two phases the log has the focus");
  TypeWithControl('A');
  Sleep(300);
  const auto selection =
      static_cast<DWORD>(SendMessageW(GetDlgItem(session.window, 1), EM_GETSEL, 0, 0));
  Check(LOWORD(selection) == 0 && HIWORD(selection) == session.log.size(),
        "Ctrl+A selects the whole log (" + std::to_string(session.log.size()) +
            " characters), got " + std::to_string(LOWORD(selection)) + " to " +
            std::to_string(HIWORD(selection)));
  TypeKey(VK_RETURN);
  DWORD code = 99;
  // The script holds an unknown statement: converted, with something to
  // check.
  Check(WaitForExit(session.started, 20000, code) && code == 2,
        "Enter on the keyboard ends the program after two phases");
  Stop(session.started);
}

// A script picked in the dialog: after the two phases the window is active
// with the focus in the log, names the script in its title, and Enter typed
// on the keyboard ends the program.
void DialogChosenThenEnter(const std::string& program, const std::string& work) {
  Started started = Start(program, "", work);
  Check(started.ok, "dialog run: the program starts");
  if (!started.ok) return;
  HWND dialog = FindWindowOfProcess(started.process.dwProcessId, started.process.hProcess, "#32770",
                                    "Script to be converted:", kLimit);
  Check(dialog != nullptr, "dialog run: the file-open dialog opens");
  if (dialog == nullptr) return Stop(started);
  // The file name box of the dialog (a combo box in the explorer style, an
  // edit box in the old one) takes the full path; OK as the button would.
  const std::string script = work + "\\script.yar";
  if (!SetDlgItemTextA(dialog, 0x47c, script.c_str()))
    SetDlgItemTextA(dialog, 0x480, script.c_str());
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  HWND window = FindMainWindow(started.process.dwProcessId, started.process.hProcess, kLimit);
  std::string log;
  DWORD start = GetTickCount();
  // While the child converts, the window takes no messages and the log
  // cannot be read: the reading is tried again until the end line shows.
  while (window != nullptr && GetTickCount() - start < kLimit &&
         !(ReadLog(window, log) && Contains(log, "End of Conversion of "))) {
    Sleep(100);
  }
  Check(Contains(log, "End of Conversion of "), "dialog run: the script is converted: " + log);
  if (window == nullptr) return Stop(started);
  WaitUntilTakingInput(window, kLimit);
  Sleep(300);
  Check(TitleOf(window) == "Yarshift - script.yar",
        "dialog run: the title names the script, got \"" + TitleOf(window) + "\"");
  Check(GetForegroundWindow() == window, "dialog run: the window is active");
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
  Check(thread.hwndFocus == GetDlgItem(window, 1), "dialog run: the log has the focus");
  TypeKey(VK_RETURN);
  DWORD code = 99;
  Check(WaitForExit(started, 20000, code) && code == 2,
        "dialog run: Enter on the keyboard ends the program");
  Stop(started);
}

// The close button in the middle of a long conversion stops it: the run
// ends soon with exit code 1, the old output is kept and no temporary file
// is left. `arguments` chooses one or two phases.
void CloseStopsConversion(const std::string& program, const std::string& work,
                          const std::string& arguments, const std::string& begun,
                          const std::string& name) {
  const std::string folder = work + "\\stop";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string definitions;
  ReadFileBytes(work + "\\Yarshift.dat", definitions);
  WriteFileBytes(folder + "\\Yarshift.dat", definitions);
  std::string script;
  for (int i = 0; i < 3000000; ++i) script += "Echo, Hello from Yarvik V2\r\n";
  WriteFileBytes(folder + "\\big.yar", script);
  WriteFileBytes(folder + "\\big.ya3", "old output");
  Started started = Start(program, arguments, folder);
  Check(started.ok, name + ": the program starts");
  if (!started.ok) return;
  HWND window = FindMainWindow(started.process.dwProcessId, started.process.hProcess, kLimit);
  Check(window != nullptr, name + ": the window opens");
  // Closed as soon as the conversion has begun: the log shows `begun`.
  std::string before;
  const DWORD start = GetTickCount();
  while (window != nullptr && GetTickCount() - start < kLimit &&
         !(ReadLog(window, before) && Contains(before, begun))) {
    Sleep(20);
  }
  Check(!Contains(before, "End of Conversion"),
        name + ": the conversion is still running when the window is closed");
  DWORD code = 99;
  if (window != nullptr) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  const DWORD clicked = GetTickCount();
  Check(WaitForExit(started, kLimit, code) && code == 1,
        name + ": closed mid-way, the program ends with exit code 1, got " + std::to_string(code));
  const DWORD took = GetTickCount() - clicked;
  Check(took < 5000,
        name + ": it ends within 5 s of the close, took " + std::to_string(took) + " ms");
  std::string output;
  ReadFileBytes(folder + "\\big.ya3", output);
  Check(output == "old output", name + ": the old output is kept");
  WIN32_FIND_DATAA found;
  int files = 0;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++files;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  Check(files == 3,
        name + ": no temporary or reference file is left, files: " + std::to_string(files));
  Stop(started);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: yarshift_gui_test <Yarshift.exe> <fixture> <output folder>\n");
    return 2;
  }
  const std::string program = FullPathOf(argv[1]);
  const std::string output = FullPathOf(argv[3]);
  const std::string work = output + "\\gui-work";
  CreateDirectoryA(output.c_str(), nullptr);
  CreateDirectoryA(work.c_str(), nullptr);
  CopyWindowFixture(argv[2], work);

  ConvertAndClose(program, work, output);
  WritePlacement(60, 70, 720, 420);
  RestoreAndEndWithKey(program, work, VK_RETURN, "Enter");
  RestoreAndEndWithKey(program, work, VK_ESCAPE, "Escape");
  NegativeCorner(program, work);
  LeadingBlankRefused(program, work);
  FocusAfterTwoPhases(program, work);
  DialogCancelled(program, work);
  DialogChosenThenEnter(program, work);
  // In one phase the definitions are read before the script; in two, the
  // banner shows while the first phase runs as a child.
  CloseStopsConversion(program, work, "big.yar /1 Yarshift.dat",
                       "Successfull reading of config File", "close in one phase");
  CloseStopsConversion(program, work, "big.yar Yarshift.dat", "Converts Yarvik V2 scripts",
                       "close in two phases");
  DeletePlacement();

  return ReportChecks("windows gui");
}
