// The program's window: a top-level window filled by a read-only
// multi-line edit control that shows the message log, and its placement
// kept in the current user's registry.
#include <string>

#include "platform/win32/win32.h"
#include "text/unicode.h"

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
  // Ctrl+A (the control character 1) selects the whole log, to copy it.
  if (message == WM_CHAR && wParam == 1) {
    SendMessageW(control, EM_SETSEL, 0, -1);
    return 0;
  }
  // The control's own procedure, kept in its user data when it was replaced.
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA));
  if (previous == nullptr) return DefWindowProcW(control, message, wParam, lParam);
  return CallWindowProcW(previous, control, message, wParam, lParam);
}

constexpr int kStandardDpi = 96;
constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED, Windows 8.1 and later
constexpr const char* kFontProperty = "YarshiftLogFont";

// The dots per inch of the screen the program starts on.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kStandardDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kStandardDpi;
}

// The log's font for `dpi`: the standard dialog font, its height scaled
// from the screen's DPI. The system makes its stock fonts for that DPI
// already (at 144 a 96-DPI height scaled again drew lines 2.25 times as
// high and cut the banner).
HFONT FontForDpi(int dpi) {
  HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  const int stockDpi = ScreenDpi();
  if (dpi == stockDpi) return static_cast<HFONT>(stock);
  LOGFONTW font{};
  if (GetObjectW(stock, sizeof font, &font) == 0) return static_cast<HFONT>(stock);
  font.lfHeight = MulDiv(font.lfHeight, dpi, stockDpi);
  HFONT scaled = CreateFontIndirectW(&font);
  return scaled != nullptr ? scaled : static_cast<HFONT>(stock);
}

// Gives the log the font for `dpi`, and frees the one it had unless it is
// the stock font.
void SetLogFont(HWND window, int dpi) {
  HFONT font = FontForDpi(dpi);
  auto old = static_cast<HFONT>(GetPropA(window, kFontProperty));
  SetPropA(window, kFontProperty, font);
  HWND log = GetDlgItem(window, kLogControlId);
  if (log != nullptr) SendMessageW(log, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (old != nullptr && old != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(old);
}

LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kDpiChangedMessage: {
      // Moved to a monitor of another DPI: the size Windows suggests for
      // it, and a font drawn for it.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      SetLogFont(window, HIWORD(wParam));
      return 0;
    }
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
      // During a conversion the close button stops it; the window closes
      // once the conversion has given up its output.
      if (auto* state = static_cast<CloseState*>(GetPropA(window, kCloseStateProperty));
          state != nullptr && state->converting) {
        state->stop = true;
        return 0;
      }
      SaveWindowPlacement(window);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kExitCommand) DestroyWindow(window);
      break;
    case WM_DESTROY:
      RemovePropA(window, kCloseStateProperty);
      RemovePropA(window, kRunEndedProperty);
      if (auto font = static_cast<HFONT>(RemovePropA(window, kFontProperty));
          font != nullptr && font != GetStockObject(DEFAULT_GUI_FONT)) {
        DeleteObject(font);
      }
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

namespace {

// A stored size smaller than this is no window a user can work in (a
// window closed while minimised kept only its title bar).
constexpr int32_t kMinimumWidth = 200;
constexpr int32_t kMinimumHeight = 100;

// True when some monitor shows part of the rectangle.
bool OnSomeMonitor(const Placement& placement) {
  RECT rect{placement.x, placement.y, placement.x + placement.width,
            placement.y + placement.height};
  return MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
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
  Placement stored;
  // Taken as unsigned numbers, negative corners (a window closed while
  // minimised or pushed off the top or left) lie beyond every desktop.
  if (ReadFourBytes(key, "Left", left) && ReadFourBytes(key, "Top", top) &&
      static_cast<uint32_t>(left) < static_cast<uint32_t>(desktop.right) &&
      static_cast<uint32_t>(top) < static_cast<uint32_t>(desktop.bottom)) {
    stored.x = left;
    stored.y = top;
    ReadFourBytes(key, "Width", stored.width);
    ReadFourBytes(key, "Height", stored.height);
    if (stored.width >= kMinimumWidth && stored.height >= kMinimumHeight && OnSomeMonitor(stored)) {
      placement = stored;
    }
  }
  RegCloseKey(key);
  return placement;
}

void SaveWindowPlacement(HWND window) {
  // The normal position, not the maximised or minimised rectangle: the
  // next start opens the window as the user last had it restored.
  WINDOWPLACEMENT shown{};
  shown.length = sizeof shown;
  if (!GetWindowPlacement(window, &shown)) return;
  RECT rect = shown.rcNormalPosition;
  // The normal position counts from the work area; the stored one, like
  // the position a window is created at, from the screen.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0 &&
      GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor)) {
    OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left,
               monitor.rcWork.top - monitor.rcMonitor.top);
  }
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
  const int dpi = ScreenDpi();
  if (placement.x == CW_USEDEFAULT) {
    // The default size is made for 96 dots per inch; a window of the
    // program's own placement was stored in the pixels it had.
    placement.width = MulDiv(placement.width, dpi, kStandardDpi);
    placement.height = MulDiv(placement.height, dpi, kStandardDpi);
  }
  window.main =
      CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, placement.x, placement.y,
                      placement.width, placement.height, nullptr, nullptr, instance, nullptr);
  if (window.main == nullptr) return false;
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  SendMessageA(window.main, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  // A Unicode control, so that the log can show both the paths of a UTF-8
  // process and the single-byte text of the scripts.
  window.log = CreateWindowExW(0, L"edit", L"",
                               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                   ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY,
                               0, 0, 0, 0, window.main,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLogControlId)),
                               instance, nullptr);
  if (window.log != nullptr) {
    SetLogFont(window.main, dpi);
    // The control's default limit would silently drop the end of a long
    // log; the whole log is the user's only report.
    SendMessageW(window.log, EM_SETLIMITTEXT, 0, 0);
    // The previous procedure is a pointer: the pointer-sized calls keep it
    // whole on 64-bit Windows. The Unicode calls keep the control Unicode.
    LONG_PTR previous = GetWindowLongPtrW(window.log, GWLP_WNDPROC);
    SetWindowLongPtrW(window.log, GWLP_USERDATA, previous);
    SetWindowLongPtrW(window.log, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogProcedure));
  }

  ShowWindow(window.main, showState);
  UpdateWindow(window.main);
  return true;
}

namespace {

// The code point of the well-formed UTF-8 sequence of `length` bytes at the
// start of `text`.
char32_t Utf8CodePoint(std::string_view text, size_t length) {
  char32_t value = static_cast<unsigned char>(text[0]) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (text[i] & 0x3F);
  return value;
}

void AppendUtf16(std::wstring& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out += static_cast<wchar_t>(codePoint);
  } else {
    codePoint -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
    out += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
  }
}

std::wstring InCodePage(std::string_view text, UINT codePage) {
  std::wstring out;
  if (text.empty()) return out;
  const int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return out;
  out.resize(length);
  MultiByteToWideChar(codePage, 0, text.data(), size, out.data(), length);
  return out;
}

// Shown at once when the last showing is this long ago, or this much is
// gathered: a few repaints a second at most, and never a long wait.
constexpr DWORD kShowEveryMilliseconds = 250;
constexpr size_t kShowAtBytes = 256 * 1024;

}  // namespace

LogCodePages CurrentLogCodePages() {
  LogCodePages pages;
  pages.codePage = GetACP();
  DWORD localePage = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&localePage), sizeof localePage / sizeof(WCHAR)) &&
      localePage != 0 && localePage != CP_UTF8 && IsValidCodePage(localePage)) {
    pages.singleByteCodePage = localePage;
  }
  return pages;
}

std::wstring DecodeLogText(std::string_view text, const LogCodePages& pages) {
  if (pages.codePage != CP_UTF8) return InCodePage(text, pages.codePage);
  std::wstring out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(text, at);
    if (length == 1) {
      out += static_cast<wchar_t>(lead);
      ++at;
    } else if (length > 0) {
      AppendUtf16(out, Utf8CodePoint(text.substr(at), length));
      at += length;
    } else {
      out += InCodePage(text.substr(at, 1), pages.singleByteCodePage);
      ++at;
    }
  }
  return out;
}

void ShowInLog(HWND log, std::wstring_view text, bool replace) {
  if (log == nullptr) return;
  // A click or a selection in the log (the window takes the mouse while the
  // file-open dialog is up) moves the caret: every addition first puts it
  // back at the end, so the log always reads in order.
  if (replace) {
    SendMessageW(log, EM_SETSEL, 0, -1);
  } else {
    const int end = GetWindowTextLengthW(log);
    SendMessageW(log, EM_SETSEL, end, end);
  }
  std::wstring copy(text);
  SendMessageW(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(copy.c_str()));
}

LogView::LogView(HWND control) : control_(control), pages_(CurrentLogCodePages()) {}

void LogView::Add(std::string_view piece, bool replace) {
  if (replace) {
    pending_.assign(piece);
    replace_ = true;
  } else {
    pending_.append(piece);
  }
  if (pending_.size() >= kShowAtBytes || GetTickCount() - lastShown_ >= kShowEveryMilliseconds) {
    Show();
  }
}

void LogView::Show() {
  if (!pending_.empty() || replace_) {
    ShowInLog(control_, DecodeLogText(pending_, pages_), replace_);
    pending_.clear();
    replace_ = false;
    // The conversion takes no messages, so the batch is painted here.
    if (control_ != nullptr) UpdateWindow(control_);
  }
  lastShown_ = GetTickCount();
}

}  // namespace yarshift::win32
