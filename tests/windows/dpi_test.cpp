// Yarshift.exe at 96 and at 144 dots per inch, with no stored placement: at
// 144 the window's default size, the log's font and so its lines are half as
// large again, as many lines show as at 96, and the banner's longest line
// ends inside the log. Each start of the program reads the DPI that this
// program sets in the registry of the Wine prefix (Control Panel\Desktop,
// LogPixels); the value it found there is put back at the end.
//
// Usage: yarshift_dpi_test <Yarshift.exe> <fixture folder> <output folder>
// Leaves the screenshot yarshift-window-144.bmp in the output folder. This
// program carries the program's manifest, so it is DPI-aware and reads the
// window's real pixels.
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver.h"

using namespace yarshift::windows_test;

namespace {

constexpr DWORD kLimit = 60000;
constexpr const char* kDesktopKey = "Control Panel\\Desktop";

// What the program's window shows at one DPI.
struct Layout {
  bool ok = false;
  int width = 0, height = 0;        // the window
  int logWidth = 0, logHeight = 0;  // the log's client area
  int lineHeight = 0;               // from one log line to the next
  int bannerEnd = 0;                // left edge of the banner's last character
};

bool ReadDpi(DWORD& dpi) {
  DWORD size = sizeof dpi;
  return RegGetValueA(HKEY_CURRENT_USER, kDesktopKey, "LogPixels", RRF_RT_REG_DWORD, nullptr, &dpi,
                      &size) == ERROR_SUCCESS;
}

void WriteDpi(DWORD dpi) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  RegCloseKey(key);
}

void RemoveDpi() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kDesktopKey, "LogPixels"); }

// Client coordinates of character `index` of the log (EM_POSFROMCHAR).
POINT CharacterPosition(HWND log, int index) {
  LRESULT at = SendMessageW(log, EM_POSFROMCHAR, index, 0);
  return POINT{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at))};
}

Layout Measure(HWND window) {
  Layout layout;
  HWND log = GetDlgItem(window, 1);
  if (log == nullptr) return layout;
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(log, &client);
  layout.width = outer.right - outer.left;
  layout.height = outer.bottom - outer.top;
  layout.logWidth = client.right;
  layout.logHeight = client.bottom;
  // The banner's second line is its longest.
  const int second = static_cast<int>(SendMessageW(log, EM_LINEINDEX, 1, 0));
  const int length = static_cast<int>(SendMessageW(log, EM_LINELENGTH, second, 0));
  layout.lineHeight = CharacterPosition(log, second).y - CharacterPosition(log, 0).y;
  layout.bannerEnd = CharacterPosition(log, second + length - 1).x;
  layout.ok = second > 0 && length > 0 && layout.lineHeight > 0;
  return layout;
}

std::string Describe(const Layout& l) {
  return std::to_string(l.width) + "x" + std::to_string(l.height) + ", log " +
         std::to_string(l.logWidth) + "x" + std::to_string(l.logHeight) + ", line " +
         std::to_string(l.lineHeight) + ", banner ends at " + std::to_string(l.bannerEnd);
}

Layout RunAt(DWORD dpi, const std::string& program, const std::string& work,
             const std::string& screenshot) {
  WriteDpi(dpi);
  DeletePlacement();
  Layout layout;
  Started started = Start(program, "script.yar /1 Yarshift.dat", work);
  HWND window = started.ok
                    ? FindMainWindow(started.process.dwProcessId, started.process.hProcess, kLimit)
                    : nullptr;
  const std::string at = " at " + std::to_string(dpi) + " DPI";
  Check(window != nullptr && WaitUntilTakingInput(window, kLimit), "the window" + at);
  if (window != nullptr) {
    layout = Measure(window);
    Check(layout.ok, "the log's lines are measured" + at);
    if (!screenshot.empty()) {
      SetForegroundWindow(window);
      Sleep(500);
      Check(SaveScreenshot(window, screenshot), "screenshot" + at);
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  DWORD code = 99;
  Check(WaitForExit(started, kLimit, code), "the program ends" + at);
  Stop(started);
  std::printf("windows dpi: %lu DPI: %s\n", dpi, Describe(layout).c_str());
  return layout;
}

bool Near(int value, int expected, int slack) {
  return value >= expected - slack && value <= expected + slack;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: yarshift_dpi_test <Yarshift.exe> <fixture> <output folder>\n");
    return 2;
  }
  const std::string program = FullPathOf(argv[1]);
  const std::string output = FullPathOf(argv[3]);
  const std::string work = output + "\\dpi-work";
  CreateDirectoryA(work.c_str(), nullptr);
  CopyWindowFixture(argv[2], work);
  DWORD saved = 0;
  const bool hadDpi = ReadDpi(saved);

  const Layout standard = RunAt(96, program, work, "");
  const Layout large = RunAt(144, program, work, output + "\\yarshift-window-144.bmp");
  if (hadDpi) {
    WriteDpi(saved);
  } else {
    RemoveDpi();
  }
  DeletePlacement();

  Check(standard.width == 625 && standard.height == 300,
        "96 DPI: the default 625 by 300, got " + Describe(standard));
  Check(large.width == 938 && large.height == 450,
        "144 DPI: the default size half as large again (938 by 450), got " + Describe(large));
  Check(Near(large.lineHeight * 2, standard.lineHeight * 3, 3),
        "144 DPI: log lines half as high again: " + Describe(standard) + " / " + Describe(large));
  Check(large.ok && standard.ok &&
            large.logHeight / large.lineHeight >= standard.logHeight / standard.lineHeight,
        "144 DPI: as many log lines show as at 96");
  for (const Layout* layout : {&standard, &large}) {
    Check(layout->bannerEnd > 0 && layout->bannerEnd + layout->lineHeight < layout->logWidth,
          "the banner ends inside the log: " + Describe(*layout));
  }
  return ReportChecks("windows dpi");
}
