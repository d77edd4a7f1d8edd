/*
 * Runs a Windows program from the outside for the tests: starts it, finds its window by process
 * id, reads and feeds its log control through window messages, and ends it. A test calls Start,
 * then FindMainWindow and WaitUntilTakingInput before it reads or photographs the window, then
 * WaitForExit and last Stop, which releases the process handles. The stored window placement is
 * read, written or deleted in the registry apart from any running program. Check counts results in
 * state shared by the whole test program, and ReportChecks turns the counts into its exit code.
 */
#include "driver.h"

#include <cstdio>
#include <vector>

namespace yarshift::windows_test {

namespace {

constexpr const char* kPlacementKey = "SOFTWARE\\Tolvane\\Yarshift\\Options";

// What Visit looks for and where it leaves its find; a null className or title matches any window
// of the process.
struct Search {
  DWORD id;
  const char* className;
  const char* title;
  HWND found;
};

// TRUE lets EnumWindows go on to the next window, FALSE ends it at the first match. The class is
// compared without regard to case, the title exactly.
BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->id) return TRUE;
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (search->className != nullptr && lstrcmpiA(name, search->className) != 0) return TRUE;
  if (search->title != nullptr) {
    char title[128] = "";
    GetWindowTextA(window, title, sizeof title);
    if (lstrcmpA(title, search->title) != 0) return TRUE;
  }
  search->found = window;
  return FALSE;
}

// Leaves `value` untouched on failure. The cast brings negative coordinates back: 0xFFFFFFF8 in
// the registry reads as -8.
bool ReadValue(HKEY key, const char* name, int32_t& value) {
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value = static_cast<int32_t>(data);
  return true;
}

}  // namespace

// On success the process and thread handles stay open in the result until Stop closes them.
Started Start(const std::string& executable, const std::string& argumentText,
              const std::string& folder) {
  Started started;
  std::string line = "\"" + executable + "\"";
  if (!argumentText.empty()) line += " " + argumentText;
  // CreateProcess wants a writable command line ending in a null, hence the copy.
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  started.ok =
      CreateProcessA(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &started.process) != 0;
  return started;
}

// Looks at least once, even with a limit of 0, and gives up early when the process ends.
HWND FindWindowOfProcess(DWORD id, HANDLE process, const char* className, const char* title,
                         DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (true) {
    Search search{id, className, title, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    // This wait is also the pause between two searches.
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return nullptr;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > milliseconds) return nullptr;
  }
}

HWND FindMainWindow(DWORD id, HANDLE process, DWORD milliseconds) {
  return FindWindowOfProcess(id, process, "YARSHIFT", nullptr, milliseconds);
}

// The limit applies to each of the two waits, so the call can take up to about twice
// `milliseconds`.
bool WaitUntilTakingInput(HWND window, DWORD milliseconds) {
  // The window takes messages during the conversion too; the run is over
  // once the program marks its window so.
  const DWORD start = GetTickCount();
  while (GetPropA(window, "YarshiftRunEnded") == nullptr && IsWindow(window) &&
         GetTickCount() - start < milliseconds) {
    Sleep(20);
  }
  DWORD_PTR result = 0;
  // WM_NULL does nothing in the window; an answer shows that its thread is handling messages.
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

bool ReadLog(HWND window, std::string& text) {
  HWND log = GetDlgItem(window, 1);
  if (log == nullptr) return false;
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(log, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 10000, &length)) return false;
  // WM_GETTEXTLENGTH leaves out the closing null, WM_GETTEXT writes it and leaves it out of its
  // count.
  std::vector<char> buffer(length + 1);
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(log, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                           SMTO_NORMAL, 10000, &copied)) {
    return false;
  }
  text.assign(buffer.data(), copied);
  return true;
}

// After a timeout the process is already stopped and `code` is 0, so the return value must be
// looked at first. After success the handles are still open and Stop is still due.
bool WaitForExit(Started& started, DWORD milliseconds, DWORD& code) {
  code = 0;
  if (WaitForSingleObject(started.process.hProcess, milliseconds) != WAIT_OBJECT_0) {
    Stop(started);
    return false;
  }
  GetExitCodeProcess(started.process.hProcess, &code);
  return true;
}

// Clearing `ok` makes a second call harmless, as when WaitForExit has timed out and the test calls
// Stop as well.
void Stop(Started& started) {
  if (!started.ok) return;
  if (WaitForSingleObject(started.process.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(started.process.hProcess, 99);
    // TerminateProcess returns before the process is gone.
    WaitForSingleObject(started.process.hProcess, 5000);
  }
  CloseHandle(started.process.hThread);
  CloseHandle(started.process.hProcess);
  started.ok = false;
}

void PressKey(HWND window, UINT virtualKey) {
  HWND log = GetDlgItem(window, 1);
  UINT scan = MapVirtualKeyA(virtualKey, 0);
  // Bits 0 to 15 hold the repeat count, bits 16 to 23 the scan code. The release adds bit 30 (key
  // was down) and bit 31 (key goes up).
  LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  PostMessageA(log, WM_KEYDOWN, virtualKey, down);
  PostMessageA(log, WM_KEYUP, virtualKey, down | (1u << 30) | (1u << 31));
}

// Each value has its own flag, so a key holding only some of the four can be told from a full one.
StoredPlacement ReadPlacement() {
  StoredPlacement stored;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return stored;
  }
  stored.keyExists = true;
  stored.hasLeft = ReadValue(key, "Left", stored.left);
  stored.hasTop = ReadValue(key, "Top", stored.top);
  stored.hasWidth = ReadValue(key, "Width", stored.width);
  stored.hasHeight = ReadValue(key, "Height", stored.height);
  RegCloseKey(key);
  return stored;
}

void DeletePlacement() { RegDeleteKeyA(HKEY_CURRENT_USER, kPlacementKey); }

void WritePlacement(int32_t left, int32_t top, int32_t width, int32_t height) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const char* names[] = {"Left", "Top", "Width", "Height"};
  int32_t values[] = {left, top, width, height};
  for (int i = 0; i < 4; ++i) {
    DWORD data = static_cast<DWORD>(values[i]);
    RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  }
  RegCloseKey(key);
}

bool SaveScreenshot(HWND window, const std::string& path) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context.
  SelectObject(memory, old);

  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Bitmap rows are padded to a multiple of 4 bytes: 625 pixels take 1875 bytes, rounded up to
  // 1876.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<size_t>(stride) * height);
  // At 24 bits there is no colour table, so the header alone serves as BITMAPINFO. The positive
  // height gives the rows bottom-up, as they then go into the file.
  GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  bytes.append(pixels.data(), pixels.size());
  return WriteFileBytes(path, bytes);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return true;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed after a short write too; it also reports a
  // failed final flush.
  return std::fclose(file) == 0 && ok;
}

std::string FullPathOf(const char* path) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  // When the buffer is too small the returned length is the size needed, not below `sizeof full`,
  // and the path is returned as given.
  return length > 0 && length < sizeof full ? std::string(full, length) : std::string(path);
}

void CopyWindowFixture(const std::string& fixture, const std::string& work) {
  for (const char* name : {"Yarshift.dat", "script.yar"}) {
    std::string bytes;
    Check(ReadFileBytes(fixture + "\\" + name, bytes) && WriteFileBytes(work + "\\" + name, bytes),
          std::string("fixture file ") + name);
  }
}

std::string Narrow(const std::wstring& text) {
  // One UTF-16 unit needs at most 3 bytes in UTF-8 (the euro sign does); a surrogate pair needs 4
  // for its two units.
  std::string out(text.size() * 3, '\0');
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(length > 0 ? length : 0);
  return out;
}

namespace {
int checksPassed = 0;
int checksFailed = 0;
}  // namespace

void Check(bool ok, const std::string& what) {
  if (ok) {
    ++checksPassed;
  } else {
    ++checksFailed;
    std::printf("FAIL %s\n", what.c_str());
  }
  // Flushed each time so that failures already printed survive a crash or a killed test.
  std::fflush(stdout);
}

int ReportChecks(const char* suite) {
  std::printf("%s: %d passed, %d failed\n", suite, checksPassed, checksFailed);
  return checksFailed == 0 ? 0 : 1;
}

}  // namespace yarshift::windows_test
