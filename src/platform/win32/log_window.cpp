// The program's window: a top-level window filled by a read-only
// multi-line edit control that shows the message log, and its placement
// kept in the current user's registry.
#include <string>

#include "platform/win32/win32.h"

namespace yarshift::win32 {

namespace {

// Reads a value of at most four bytes, whatever type it was stored with.
bool ReadFourBytes(HKEY key, const char* name, int32_t& value) {
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value = static_cast<int32_t>(data);
  return true;
}

void WriteDword(HKEY key, const char* name, LONG value) {
  DWORD data = static_cast<DWORD>(value);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

// Enter or Escape in the log ends the program at once: the quit message
// ends the message loop without closing the window, so no placement is
// stored.
LRESULT CALLBACK LogProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && (wParam == 13 || wParam == 27)) {
    PostQuitMessage(0);
    return 0;
  }
  // The control's own procedure, kept in its user data when it was replaced.
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_USERDATA));
  if (previous == nullptr) return DefWindowProcA(control, message, wParam, lParam);
  return CallWindowProcA(previous, control, message, wParam, lParam);
}

LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_SIZE: {
      HWND log = GetDlgItem(window, kLogControlId);
      if (log != nullptr) MoveWindow(log, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND log = GetDlgItem(window, kLogControlId);
      if (log != nullptr) SetFocus(log);
      return 0;
    }
    case WM_CLOSE:
      SaveWindowPlacement(window);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kExitCommand) DestroyWindow(window);
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

Placement LoadWindowPlacement() {
  Placement placement;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return placement;
  }
  int32_t left = 0;
  int32_t top = 0;
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  // Taken as unsigned numbers, negative corners (a window closed while
  // minimised or pushed off the top or left) lie beyond every desktop.
  if (ReadFourBytes(key, "Left", left) && ReadFourBytes(key, "Top", top) &&
      static_cast<uint32_t>(left) < static_cast<uint32_t>(desktop.right) &&
      static_cast<uint32_t>(top) < static_cast<uint32_t>(desktop.bottom)) {
    placement.x = left;
    placement.y = top;
    ReadFourBytes(key, "Width", placement.width);
    ReadFourBytes(key, "Height", placement.height);
  }
  RegCloseKey(key);
  return placement;
}

void SaveWindowPlacement(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return;
  HKEY key;
  DWORD disposition;
  char noClass[] = "";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, noClass, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, &disposition) != ERROR_SUCCESS) {
    return;
  }
  WriteDword(key, "Left", rect.left);
  WriteDword(key, "Top", rect.top);
  WriteDword(key, "Width", rect.right - rect.left);
  WriteDword(key, "Height", rect.bottom - rect.top);
  RegCloseKey(key);
}

bool CreateLogWindow(HINSTANCE instance, int showState, LogWindow& window) {
  char title[100] = "";
  char className[100] = "";
  LoadStringA(instance, kTitleString, title, sizeof title);
  LoadStringA(instance, kClassString, className, sizeof className);

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kLargeIcon));
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the standard arrow
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = MAKEINTRESOURCEA(kClassString);
  windowClass.lpszClassName = className;
  windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(kSmallIcon));
  RegisterClassExA(&windowClass);

  Placement placement = LoadWindowPlacement();
  window.main =
      CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, placement.x, placement.y,
                      placement.width, placement.height, nullptr, nullptr, instance, nullptr);
  if (window.main == nullptr) return false;
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  SendMessageA(window.main, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  window.log = CreateWindowExA(0, "edit", "",
                               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                   ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY,
                               0, 0, 0, 0, window.main,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLogControlId)),
                               instance, nullptr);
  if (window.log != nullptr) {
    SendMessageA(window.log, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The control's default limit would silently drop the end of a long
    // log; the whole log is the user's only report.
    SendMessageA(window.log, EM_SETLIMITTEXT, 0, 0);
    // The previous procedure is a pointer: the pointer-sized calls keep it
    // whole on 64-bit Windows.
    LONG_PTR previous = GetWindowLongPtrA(window.log, GWLP_WNDPROC);
    SetWindowLongPtrA(window.log, GWLP_USERDATA, previous);
    SetWindowLongPtrA(window.log, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogProcedure));
  }

  ShowWindow(window.main, showState);
  UpdateWindow(window.main);
  return true;
}

void ShowInLog(HWND log, std::string_view piece, bool replace) {
  if (log == nullptr) return;
  // The caret stays at the end because nothing moves it while messages are
  // added, so inserting at the selection appends.
  if (replace) SendMessageA(log, EM_SETSEL, 0, -1);
  std::string text(piece);
  SendMessageA(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace yarshift::win32
