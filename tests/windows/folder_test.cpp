// Yarshift.exe in a folder whose name lies outside every single-byte code
// page ("работа 日本"), with its definitions file beside it: the example
// corpus converts there in two phases with /R, byte for byte as the
// checked-in outputs; a script holding Windows-1252 text shows that text and
// the folder's name correctly in the log. This program carries the same
// UTF-8 manifest as Yarshift.exe, so its own ANSI calls take these names.
//
// Usage: yarshift_folder_test <Yarshift.exe> <examples folder> <fixture folder> <output folder>
// Leaves the screenshot yarshift-cafe.bmp in the output folder.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"

using namespace yarshift::windows_test;

namespace {

constexpr DWORD kLimit = 120000;

std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size(), L'\0');
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                   out.data(), static_cast<int>(out.size()));
  out.resize(length > 0 ? length : 0);
  return out;
}

std::vector<std::string> FilesIn(const std::string& folder, const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

bool CopyBytes(const std::string& from, const std::string& to) {
  std::string bytes;
  return ReadFileBytes(from, bytes) && WriteFileBytes(to, bytes);
}

// The log control's text as the control holds it, in UTF-16.
bool ReadWideLog(HWND window, std::wstring& text) {
  HWND log = GetDlgItem(window, 1);
  DWORD_PTR length = 0;
  if (log == nullptr ||
      !SendMessageTimeoutW(log, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 10000, &length)) {
    return false;
  }
  std::vector<wchar_t> buffer(length + 1);
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(log, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                           SMTO_NORMAL, 10000, &copied)) {
    return false;
  }
  text.assign(buffer.data(), copied);
  return true;
}

void Examples(const std::string& program, const std::string& examples, const std::string& work) {
  // params_env.yar shows an environment variable in its output, as on Linux.
  SetEnvironmentVariableA("DEPLOY_LOG", "deploy.log");
  const std::vector<std::string> scripts = FilesIn(examples, "*.yar");
  Check(scripts.size() > 10, "the example corpus is found");
  for (const std::string& script : scripts) {
    const std::string base = script.substr(0, script.size() - 4);
    // Each conversion is a first one; the other scripts' .ini files stay for
    // their includes.
    DeleteFileA((work + "\\" + base + ".ini").c_str());
    DeleteFileA((work + "\\" + base + ".ya3").c_str());
    Started started = Start(program, script + " /R /Q", work);
    DWORD code = 99;
    Check(started.ok && WaitForExit(started, kLimit, code) && code == 0,
          script + ": converted, exit code " + std::to_string(code));
    Stop(started);
    for (const char* extension : {".ya3", ".ini"}) {
      std::string expected, actual;
      ReadFileBytes(examples + "\\" + base + extension, expected);
      bool written = ReadFileBytes(work + "\\" + base + extension, actual);
      Check(written && actual == expected, base + extension + " is byte-identical to Linux");
    }
  }
}

void Windows1252Log(const std::string& program, const std::string& fixture, const std::string& work,
                    const std::string& output) {
  Check(CopyBytes(fixture + "\\cafe.yar", work + "\\cafe.yar") &&
            CopyBytes(fixture + "\\Yarshift.dat", work + "\\window.dat"),
        "the Windows-1252 fixture is copied");
  Started started = Start(program, "cafe.yar /1 window.dat", work);
  HWND window = started.ok
                    ? FindMainWindow(started.process.dwProcessId, started.process.hProcess, kLimit)
                    : nullptr;
  std::wstring log;
  Check(window != nullptr && WaitUntilTakingInput(window, kLimit) && ReadWideLog(window, log),
        "Windows-1252 script: the log is read");
  auto has = [&](const std::wstring& part) { return log.find(part) != std::wstring::npos; };
  Check(log.rfind(L"\tConverter Yarshift [Version 1.0.5]\r\n", 0) == 0,
        "in a non-ANSI folder the banner shows the version");
  Check(has(L"Successfull reading of config File : " + Wide(work) + L"\\window.dat\r\n"),
        "the definitions path shows the folder's name");
  Check(has(L"\r\nERROR at line : 3\r\n\tStatement unknown :  D\u00e9j\u00e0\r\n"),
        "Windows-1252 script text shows as its characters; the log reads:\n" + Narrow(log));
  Check(has(L"\r\nEnd of Conversion of cafe.yar (3 lines)\r\n"), "the script is converted");
  std::string output3;
  Check(ReadFileBytes(work + "\\cafe.ya3", output3) &&
            output3.find("Echo('Caf\xe9 cr\xe8me')\r\n") != std::string::npos,
        "the output keeps the script's bytes");
  if (window != nullptr) {
    SetForegroundWindow(window);
    Sleep(500);
    Check(SaveScreenshot(window, output + "\\yarshift-cafe.bmp"), "screenshot saved");
    PressKey(window, VK_RETURN);
  }
  DWORD code = 99;
  // Its unknown statement leaves something to check.
  Check(WaitForExit(started, kLimit, code) && code == 2, "Windows-1252 script: exit code 2");
  Stop(started);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: yarshift_folder_test <Yarshift.exe> <examples> <fixture> <output>\n");
    return 2;
  }
  Check(GetACP() == CP_UTF8, "the test program runs with the UTF-8 code page of its manifest");
  char full[MAX_PATH];
  GetFullPathNameA(argv[1], sizeof full, full, nullptr);
  const std::string built = full;
  GetFullPathNameA(argv[4], sizeof full, full, nullptr);
  const std::string output = full;
  const std::string work = output +
                           "\\\xD1\x80\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x82\xD0\xB0 "
                           "\xE6\x97\xA5\xE6\x9C\xAC";  // "работа 日本"
  CreateDirectoryA(output.c_str(), nullptr);
  CreateDirectoryA(work.c_str(), nullptr);

  // The program and its shipped definitions file together in the folder, as
  // a user would copy them.
  const std::string program = work + "\\Yarshift.exe";
  const std::string builtFolder = built.substr(0, built.find_last_of('\\'));
  Check(CopyBytes(built, program) &&
            CopyBytes(builtFolder + "\\Yarshift.dat", work + "\\Yarshift.dat"),
        "the program and its definitions are copied into the folder");
  for (const char* pattern : {"*.yar", "*.ini"}) {
    for (const std::string& name : FilesIn(argv[2], pattern)) {
      CopyBytes(std::string(argv[2]) + "\\" + name, work + "\\" + name);
    }
  }

  Examples(program, argv[2], work);
  Windows1252Log(program, argv[3], work, output);
  return ReportChecks("windows folder");
}
