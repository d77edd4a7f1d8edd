// The Win32 backend's own operations, run in-process under Windows (or
// Wine): path texts, the Host, the version resource, the placement in the
// registry and the window with its log control.
//
// Usage: yarshift_backend_test <Yarshift.exe>
#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "log/message_log.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

using namespace yarshift;
using namespace yarshift::win32;
using yarshift::windows_test::Check;
namespace wt = yarshift::windows_test;

namespace {

// Puts both texts into the message, so a failed comparison shows what was computed and not just
// that it differed.
void CheckEqual(const std::string& actual, const std::string& expected, const std::string& what) {
  Check(actual == expected, what + ": got \"" + actual + "\", want \"" + expected + "\"");
}

// The result ends in one backslash, so callers append a name directly. Windows returns a drive
// root as "C:\" with the backslash already there and other folders without one, hence the test
// before adding it.
std::string CurrentDirectory() {
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  // On success the returned length leaves out the terminating null, so it is exactly the number of
  // characters to copy.
  std::string folder(buffer, length);
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

// The console writer holds back only a UTF-8 sequence that the end of its
// buffer cuts short, and the arguments come whole from the UTF-16 command
// line.
void ConsoleTexts() {
  struct Case {
    const char* text;
    size_t complete;
  };
  // The second field is the count of leading bytes that can be written now. In "a\xC3" the byte C3
  // announces two bytes and only one is there, so 1 is complete; with A9 added all 3 are. E9 opens
  // a three-byte sequence, so "caf\xE9" gives 3 even though the text is Windows-1252.
  const Case cases[] = {
      {"", 0},         {"abc", 3},          {"a\xC3", 1},         {"a\xC3\xA9", 3},
      {"\xE2\x82", 0}, {"\xE2\x82\xAC", 3}, {"x\xF0\x9F\x98", 1}, {"caf\xE9", 3},
  };
  for (const Case& c : cases) {
    Check(CompleteUtf8Length(c.text) == c.complete,
          std::string("complete UTF-8 length of \"") + c.text + "\"");
  }
  // The expected text is cut into pieces because a hex escape takes in every hex digit after it:
  // "\xAFc" would be one escape, not the byte AF and the letter c.
  CheckEqual(Utf8FromWide(L"\u00DCn\u00EFc\u00F8d\u00E9 \u65E5\u672C"),
             "\xC3\x9C"
             "n"
             "\xC3\xAF"
             "c"
             "\xC3\xB8"
             "d"
             "\xC3\xA9"
             " \xE6\x97\xA5\xE6\x9C\xAC",
             "UTF-16 to UTF-8");
}

void PathTexts() {
  struct Case {
    const char* path;
    PathParts parts;
  };
  // The directory keeps its closing separator and the extension loses its dot. Only the last dot
  // of the last name counts, so "a.b.yar" has the base "a.b" and the dot in "d.ir" splits nothing.
  // A colon makes a drive only after a letter, and a server path has no drive.
  const Case cases[] = {
      {"C:\\dir\\sub\\a.b.yar", {"C:", "\\dir\\sub\\", "a.b", "yar"}},
      {"dir/x.yar", {"", "dir/", "x", "yar"}},
      {"C:x.yar", {"C:", "", "x", "yar"}},
      {"\\\\server\\share\\f.ini", {"", "\\\\server\\share\\", "f", "ini"}},
      {"d.ir\\mixed/name", {"", "d.ir\\mixed/", "name", ""}},
      {"script.", {"", "", "script", ""}},
      {"1:notadrive", {"", "", "1:notadrive", ""}},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitWindowsPath(c.path);
    // The parts are compared with "|" between them, a character no Windows name may hold, so text
    // that slips from one part into its neighbour shows as a difference.
    CheckEqual(
        parts.drive + "|" + parts.directory + "|" + parts.base + "|" + parts.extension,
        c.parts.drive + "|" + c.parts.directory + "|" + c.parts.base + "|" + c.parts.extension,
        std::string("split ") + c.path);
    // Each splits into parts that join to the same text again, but for the
    // dot of an empty extension.
    if (std::string(c.path) != "script.") {
      // Here the directory already ends in its separator, so the join must add none, and a path
      // that mixes "\" and "/" must come back with both.
      CheckEqual(JoinWindowsPath(parts), c.path, std::string("join ") + c.path);
    }
  }
  // No separator goes between drive and directory: "D" and "work" give "D:work\", which stays
  // relative to the current folder of drive D.
  CheckEqual(JoinWindowsPath({"D", "work", "Yarshift", "dat"}), "D:work\\Yarshift.dat",
             "join adds the drive colon and the separator");
  CheckEqual(JoinWindowsPath({"", "", "a", ".ini"}), "a.ini", "join keeps one dot");

  Check(SameWindowsPath("C:\\Work\\A.YAR", "c:/work/a.yar"), "same path ignores case and '/'");
  Check(!SameWindowsPath("C:\\work\\a.yar", "C:\\work\\a.ya3"), "different paths differ");
  // A closing backslash counts as a difference, even though both texts could name the same folder.
  Check(!SameWindowsPath("C:\\work\\a", "C:\\work\\a\\"), "different lengths differ");

  // The program path is quoted only when it holds a blank. The arguments follow after one blank
  // and are otherwise unchanged: the blank at the end here is kept, and the leading blank in the
  // next case makes two.
  CheckEqual(ChildCommandLine("C:\\Program Files\\Yarshift.exe", "a.yar /0 /r /q "),
             "\"C:\\Program Files\\Yarshift.exe\" a.yar /0 /r /q ", "child path with a blank");
  CheckEqual(ChildCommandLine("C:\\bin\\Yarshift.exe", " /0 /r /q \"C:\\a b\\s.yar\""),
             "C:\\bin\\Yarshift.exe  /0 /r /q \"C:\\a b\\s.yar\"", "child path without blanks");
  // Each 32-bit value holds two numbers, high half first: 0x00010000 gives 1 and 0, 0x00050000
  // gives 5 and 0.
  CheckEqual(VersionNumbers(0x00010000, 0x00050000), "1.0.5.0", "version numbers");
  // Different halves show a swap, and FFFF must print as 65535, not as -1.
  CheckEqual(VersionNumbers(0xFFFF0002, 0x0003FFFF), "65535.2.3.65535", "version halves");
}

// Leaves the process in the work folder. The tests that run later build their paths from the
// current directory, so this one must come before them.
void HostOperations(const std::string& workFolder) {
  std::unique_ptr<Host> host = CreateHost();
  SetCurrentDirectoryA(workFolder.c_str());
  // Read back instead of taken from workFolder, which may be relative, while the expected values
  // below need the full path.
  const std::string here = CurrentDirectory();
  CheckEqual(host->FullPath("a.yar"), here + "a.yar", "full path of a relative name");
  CheckEqual(host->FullPath("sub\\..\\b.yar"), here + "b.yar", "full path drops '..'");
  CheckEqual(host->FullPath("sub/c.yar"), here + "sub\\c.yar", "full path turns '/' into '\\'");
  CheckEqual(host->FullPath(""), "", "an empty path stays empty");
  // The ANSI call refuses a path over 260 characters; the full path of one
  // is made all the same, its names in UTF-8 kept.
  std::string deep;
  while (deep.size() < 300) deep += "a-deep-folder-\xC3\xA9\\";
  // The loop stops after 18 rounds of 17 bytes, at 306 bytes. As UTF-16 that is 288 units, because
  // the accented letter takes two bytes in UTF-8, so the path is over 260 by either count. Nothing
  // here creates these folders: the path is resolved as text.
  CheckEqual(host->FullPath(deep + "x/../s.yar"), here + deep + "s.yar",
             "full path of a path over 260 characters");
  // One side is relative and the other full, and the names differ in case, so they match only once
  // both are made full and case is ignored.
  Check(host->SamePath(deep + "S.YAR", here + deep + "s.yar"), "same path over 260 characters");
  Check(host->SamePath("A.YAR", here + "a.yar"), "same path against the current folder");

  SetEnvironmentVariableA("YARSHIFT_TEST_SET", "value");
  SetEnvironmentVariableA("YARSHIFT_TEST_EMPTY", "");
  // A null value deletes the variable, so one inherited from the caller's environment cannot upset
  // the check for a missing name.
  SetEnvironmentVariableA("YARSHIFT_TEST_MISSING", nullptr);
  Check(host->EnvironmentHas("YARSHIFT_TEST_SET"), "environment: a set variable");
  Check(host->EnvironmentHas("yarshift_test_set"), "environment: names ignore case");
  Check(!host->EnvironmentHas("YARSHIFT_TEST_EMPTY"), "environment: an empty value counts as no");
  Check(!host->EnvironmentHas("YARSHIFT_TEST_MISSING"), "environment: a missing variable");
  Check(!host->EnvironmentHas(""), "environment: an empty name");

  const std::string file = here + "remove_me.in_";
  wt::WriteFileBytes(file, "x");
  Check(host->RemoveFile(file), "remove an existing file");
  // Asks Windows directly, so the result of RemoveFile is not the only evidence.
  Check(GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES, "the file is gone");
  Check(!host->RemoveFile(file), "removing a missing file fails");
}

// Counts files and folders alike, to reveal temporary files left beside an output. The folder must
// end in a backslash, since "*" is appended as it is. A folder that cannot be searched counts as
// 0.
size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") ++count;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return count;
}

// The marker keeps a missing file apart from an empty one and is readable in a failed comparison.
std::string Bytes(const std::string& path) {
  std::string bytes;
  return wt::ReadFileBytes(path, bytes) ? bytes : "(missing)";
}

// Outputs are whole or nothing; what is no disk file is never read.
void FileOperations() {
  std::unique_ptr<Host> host = CreateHost();
  const std::string folder = CurrentDirectory() + "files\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string target = folder + "out.ya3";
  wt::WriteFileBytes(target, "old");
  OpenFault fault = OpenFault::kNone;
  {
    // The inner block ends the writer's life before the folder is counted, so whatever its
    // destructor does has been done by then.
    std::unique_ptr<OutputFile> out = host->CreateOutput(target, fault);
    Check(out != nullptr && fault == OpenFault::kNone, "an output is started");
    if (out) out->Write("new text", 8);
    // Read while the writer is still open: the eight new bytes must not be visible under the
    // target name before Commit.
    CheckEqual(Bytes(target), "old", "the old output stays until the new one is committed");
    Check(out && out->Commit(CommitMode::kSynced), "the output is committed");
  }
  CheckEqual(Bytes(target), "new text", "the committed output replaced the old one");
  Check(FilesIn(folder) == 1, "no temporary file is left after a commit");
  {
    // This writer is destroyed without a Commit, which must discard its four bytes and its
    // temporary file.
    std::unique_ptr<OutputFile> dropped = host->CreateOutput(target, fault);
    if (dropped) dropped->Write("half", 4);
  }
  CheckEqual(Bytes(target), "new text", "an output given up leaves the old one");
  Check(FilesIn(folder) == 1, "no temporary file is left when an output is given up");
  // A null result alone does not say why the open was refused; the caller learns that from the
  // fault, which differs for a directory, a device and a missing file.
  Check(host->CreateOutput(folder, fault) == nullptr && fault == OpenFault::kDirectory,
        "a directory at the output name is refused");

  Check(host->OpenInput(target, fault) != nullptr, "a disk file opens for reading");
  Check(host->OpenInput("NUL", fault) == nullptr && fault == OpenFault::kNotRegular,
        "a device is refused for reading");
  Check(host->OpenInput(folder + "missing.yar", fault) == nullptr && fault == OpenFault::kMissing,
        "a missing file is told apart");
  Check(host->KindOf(target) == FileKind::kRegular &&
            host->KindOf(folder) == FileKind::kDirectory &&
            host->KindOf(folder + "missing") == FileKind::kMissing,
        "kinds of paths");
}

// Temporary files are the program's own by their names: one that a killed
// run left is removed by a holder of the script's lock, one that is in the
// way gives the writer another of the same form, and paths longer than 260
// characters work.
void TemporaryFiles() {
  std::unique_ptr<Host> host = CreateHost();
  const std::string folder = CurrentDirectory() + "temporaries\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  DeleteFileA((folder + "s.ya3").c_str());  // an earlier run's
  wt::WriteFileBytes(folder + "s.yar", "Say, hi\r\n");
  // A temporary file is named by a dot, the full name of the output and ".yarshift-tmp". This one
  // occupies the name for s.ya3, so the writer below must find another.
  wt::WriteFileBytes(folder + ".s.ya3.yarshift-tmp", "left by a killed run");
  wt::WriteFileBytes(folder + ".s.ini.yarshift-tmp", "left by a killed run");
  OpenFault fault = OpenFault::kNone;
  {
    std::unique_ptr<OutputFile> out = host->CreateOutput(folder + "s.ya3", fault);
    Check(out != nullptr, "an output is started beside a temporary file in the way");
    // The four are s.yar, the two left-over files and the writer's own. The output s.ya3 is not
    // among them: it was deleted at the start and appears only with the commit.
    Check(FilesIn(folder) == 4, "the writer has a temporary file of its own");
    Check(out && out->Write("new", 3) && out->Commit(CommitMode::kSynced), "and commits it");
  }
  CheckEqual(Bytes(folder + "s.ya3"), "new", "the output is in place");
  // Takes the script's path, not an output's, and must find the left-over files for both s.ya3 and
  // s.ini from it. Only s.yar and s.ya3 then remain.
  host->RemoveTemporaries(folder + "s.yar");
  Check(FilesIn(folder) == 2, "what a killed run left is removed");

  // Paths longer than the classic 260 characters are made, written, read and
  // removed, and leave no temporary file.
  std::string deep = CurrentDirectory();
  while (deep.size() < 300) {
    deep += "d\\";
    // CreateDirectoryW makes only the last folder of a path, so the chain grows one level at a
    // time. It fails for levels that exist already, which does no harm; the check after the loop
    // tells whether the whole chain is there.
    CreateDirectoryW(SystemPath(deep).c_str(), nullptr);
  }
  Check(GetFileAttributesW(SystemPath(deep).c_str()) != INVALID_FILE_ATTRIBUTES,
        "a folder deeper than 260 characters is made");
  // The name is 40 characters long, 36 and the extension's 4, so the path is at least 340 bytes.
  const std::string output = deep + std::string(36, 'n') + ".ya3";
  {
    std::unique_ptr<OutputFile> out = host->CreateOutput(output, fault);
    Check(out && out->Write("long", 4) && out->Commit(CommitMode::kSynced),
          "an output whose path is longer than 260 characters is written");
  }
  Check(host->KindOf(output) == FileKind::kRegular, "the long output is a regular file");
  // The opened input is a temporary object that ends with this statement, so it no longer holds
  // the file when RemoveFile is called below.
  Check(host->OpenInput(output, fault) != nullptr, "the long output is read");
  WIN32_FIND_DATAW found;
  size_t names = 0;
  // FilesIn uses the ANSI calls, which stop at the classic path limit, so this folder is searched
  // with the wide ones.
  HANDLE search = FindFirstFileW(SystemPath(deep + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Skipping folders also drops "." and "..", so the output itself should be the only name
      // counted.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++names;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  Check(names == 1, "the long output leaves no temporary file beside it");
  Check(host->RemoveFile(output), "the long output is removed");
}

// The file services the batch walks and writes a tree with: folders made
// and listed, names told by their own kind and file times kept, below a
// folder chain longer than the classic 260 characters (named relative, with
// "/", as a walk names it).
void FolderOperations() {
  std::unique_ptr<Host> host = CreateHost();
  std::string deep = "folders";
  while (CurrentDirectory().size() + deep.size() < 300) deep += "/folder-of-a-chain";
  // A closing "/" must not be taken for one more folder with an empty name.
  Check(host->CreateFolders(deep + "/"), "a folder chain longer than 260 characters is made");
  Check(host->CreateFolders(deep), "a folder there already is fine");
  Check(host->KindOf(deep) == FileKind::kDirectory, "the chain's end is a folder");
  const std::string script = deep + "/a.yar";
  {
    OpenFault fault = OpenFault::kNone;
    std::unique_ptr<OutputFile> out = host->CreateOutput(script, fault);
    Check(out && out->Write("Say, hi\r\n", 9) && out->Commit(CommitMode::kSynced),
          "a script is written at the chain's end");
  }
  Check(host->CreateFolders(deep + "/inner"), "and a folder beside it");
  Check(!host->CreateFolders(script + "/below"), "no folder is made below a file");
  FolderListing listing = host->ListFolder(deep);
  CheckEqual(listing.failure, "", "the deep folder is listed");
  // The two are a.yar and inner. A temporary file left by the commit above would make a third.
  Check(listing.entries.size() == 2, "its two names, without . and ..");
  // The entries may come in any order, so each is judged by its name.
  for (const FolderEntry& entry : listing.entries) {
    Check(entry.kind == (entry.name == "inner" ? EntryKind::kDirectory : EntryKind::kRegular),
          "the kind of " + entry.name);
  }
  // Success and failure are told apart by this text alone: empty means the folder was listed.
  Check(!host->ListFolder(deep + "/missing").failure.empty(), "a missing folder says why");
  Check(host->EntryKindOf(script) == EntryKind::kRegular &&
            host->EntryKindOf(deep) == EntryKind::kDirectory &&
            host->EntryKindOf(deep + "/missing") == EntryKind::kMissing,
        "the kinds of names");
  // The value is a whole number of seconds, 13200000000 times 10000000 ticks, so a file system
  // that keeps coarser times than 100 nanoseconds does not have to round it.
  const FileTime kTime = 132000000000000000;  // in 2019, in 100-nanosecond ticks
  FileTime time = 0;
  Check(host->SetModificationTime(script, kTime) && host->ModificationTime(script, time) &&
            time == kTime,
        "a deep file keeps the time it is given");
  Check(!host->ModificationTime(deep + "/missing", time), "a missing file has no time");
}

// A second holder of a script's lock waits until the first lets go; the
// locked script stays readable, as the first phase reads it.
void ScriptLocks() {
  std::unique_ptr<Host> host = CreateHost();
  const std::string script = CurrentDirectory() + "locked.yar";
  wt::WriteFileBytes(script, "Say, hi\n");
  // The callback is for a caller that has to wait. This first holder finds the lock free, so an
  // empty one will do.
  std::unique_ptr<ScriptLock> first = host->LockScript(script, [] {});
  Check(first != nullptr, "a script is locked");
  CheckEqual(Bytes(script), "Say, hi\n", "a locked script can still be read");
  // Both events are reset by hand and start unset, so a signal given before the main thread begins
  // to wait is not lost.
  HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A thread function receives a single pointer, so what the second holder needs is gathered here.
  // The object lives on this stack and must outlast the thread.
  struct Second {
    Host* host;
    std::string script;
    HANDLE waiting, taken;
  } second{host.get(), script, waiting, taken};
  // The lambda captures nothing, since only then does it convert to the plain function pointer
  // that CreateThread takes.
  auto run = [](void* data) -> DWORD {
    auto* s = static_cast<Second*>(data);
    std::unique_ptr<ScriptLock> lock =
        s->host->LockScript(s->script, [s] { SetEvent(s->waiting); });
    // Signalled while the lock is held; the lock is let go when the function returns.
    if (lock) SetEvent(s->taken);
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 0, run, &second, 0, nullptr);
  Check(WaitForSingleObject(waiting, 5000) == WAIT_OBJECT_0, "the second holder says it waits");
  // A timeout is the result wanted here: the lock must not change hands while the first holder has
  // it. The wait costs every good run 300 milliseconds, while the five-second limits are used up
  // only on failure.
  Check(WaitForSingleObject(taken, 300) == WAIT_TIMEOUT, "the second holder waits");
  // Has to come before the next wait, because the second holder cannot go on until this lock is
  // released.
  first.reset();
  Check(WaitForSingleObject(taken, 5000) == WAIT_OBJECT_0, "the second holder gets the lock");
  // The thread still uses the events and the data on this stack, so it is waited for before the
  // handles are closed.
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  CloseHandle(waiting);
  CloseHandle(taken);
}

void VersionResource(const std::string& program) {
  MessageLog log;
  // Reading a version and the program's own path needs no window, so the shell gets an empty one.
  std::unique_ptr<Shell> shell = CreateWindowShell(log, LogWindow{});
  std::string text;
  Check(shell->GetVersionText(program, text), "the program carries a version");
  CheckEqual(text, "1.0.5.0", "the program's file version");
  // A recognisable text instead of an empty one, so that clearing the output on failure would be
  // noticed as well.
  std::string none = "unchanged";
  Check(!shell->GetVersionText(program + ".missing", none), "a missing file has no version");
  CheckEqual(none, "unchanged", "a failed version leaves the text");
  std::string self = shell->ExecutablePath();
  Check(self.size() > 4 && self.substr(self.size() - 4) == ".exe" && self.find(':') == 1,
        "the executable's path is a full path: " + self);
}

void Placements() {
  // The limits come from the desktop at hand, so the cases just beyond its edges hold for any
  // screen size.
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  struct Case {
    const char* what;
    bool store;
    int32_t left, top, width, height;
    Placement expected;
  };
  const Placement defaults;
  // A stored placement is used whole or not at all: a height of -5 also discards the corner and
  // the width. Large sizes are not cut to the desktop, 200 by 100 is still accepted, and a corner
  // at desktop.right is already outside, because the last visible column is one less.
  const Case cases[] = {
      {"no key", false, 0, 0, 0, 0, defaults},
      {"stored inside the desktop", true, 40, 50, 700, 400, {40, 50, 700, 400}},
      {"a large size used unchanged", true, 0, 0, 100000, 5000, {0, 0, 100000, 5000}},
      {"a negative height", true, 0, 0, 700, -5, defaults},
      {"a title bar's size", true, 40, 50, 160, 24, defaults},
      {"smallest usable size", true, 40, 50, 200, 100, {40, 50, 200, 100}},
      {"negative corner", true, -32000, -32000, 160, 28, defaults},
      {"left beyond the desktop", true, desktop.right, 10, 500, 500, defaults},
      {"top beyond the desktop", true, 10, desktop.bottom, 500, 500, defaults},
  };
  for (const Case& c : cases) {
    // Clears the values of the case before; without this the case with no key would read old ones.
    wt::DeletePlacement();
    if (c.store) wt::WritePlacement(c.left, c.top, c.width, c.height);
    Placement p = LoadWindowPlacement();
    Check(p.x == c.expected.x && p.y == c.expected.y && p.width == c.expected.width &&
              p.height == c.expected.height,
          std::string("load placement: ") + c.what);
  }

  // A corner without a size keeps the default size; a corner stored with
  // another type of four bytes still counts.
  wt::DeletePlacement();
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, kPlacementKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                  nullptr);
  DWORD left = 30, top = 20;
  RegSetValueExA(key, "Left", 0, REG_BINARY, reinterpret_cast<BYTE*>(&left), 4);
  RegSetValueExA(key, "Top", 0, REG_DWORD, reinterpret_cast<BYTE*>(&top), 4);
  RegCloseKey(key);
  Placement p = LoadWindowPlacement();
  Check(p.x == 30 && p.y == 20 && p.width == kDefaultWidth && p.height == kDefaultHeight,
        "load placement: corner without a size");

  // A popup without a frame gets exactly the rectangle asked for, so the same four numbers must
  // come back from the registry. It is never shown.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 12, 34, 321, 123, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  wt::DeletePlacement();
  SaveWindowPlacement(window);
  wt::StoredPlacement stored = wt::ReadPlacement();
  Check(stored.hasLeft && stored.left == 12 && stored.top == 34 && stored.width == 321 &&
            stored.height == 123,
        "save placement stores the outer rectangle");
  DestroyWindow(window);

  // Closed maximised or minimised, the window's restored rectangle is kept.
  for (int show : {SW_MAXIMIZE, SW_MINIMIZE}) {
    // In these states the window's current rectangle is not the one to restore: maximised it
    // covers the screen, minimised it is an icon's. The 52, 64, 400 and 250 given here must be
    // stored all the same.
    HWND framed = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 52, 64, 400, 250, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(framed, show);
    wt::DeletePlacement();
    SaveWindowPlacement(framed);
    stored = wt::ReadPlacement();
    Check(stored.hasLeft && stored.left == 52 && stored.top == 64 && stored.width == 400 &&
              stored.height == 250,
          std::string("save placement after ") + (show == SW_MAXIMIZE ? "maximise" : "minimise") +
              " keeps the normal rectangle");
    DestroyWindow(framed);
  }
}

// Takes the messages waiting for this thread; true when one was the quit
// message.
bool QuitPosted() {
  // Empties the queue completely, dispatching the other messages on the way. The quit message is
  // taken out too, so each call reports only what was posted since the one before.
  MSG message;
  bool quit = false;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit = true;
    } else {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return quit;
}

std::string TextOf(HWND control) {
  // The length leaves out the terminating null, for which one byte is added; an empty control thus
  // still gives a buffer of one byte.
  std::vector<char> text(GetWindowTextLengthA(control) + 1);
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  return text.data();
}

void LogDecoding() {
  const LogCodePages utf8{CP_UTF8, 1252};
  struct Case {
    const char* what;
    const char* bytes;
    const wchar_t* shown;
    LogCodePages pages;
  };
  // With UTF-8 as the first page, each valid sequence is decoded as UTF-8 and any other byte
  // through the second page. In the path case D1 80 becomes U+0440, but E9 before "j" starts no
  // valid sequence and becomes U+00E9. The cut E6 97 is shown as two characters, not held back.
  // With 1251 first, that page decodes everything, and D1 80 becomes two letters.
  const Case cases[] = {
      {"plain text", "End of Conversion\r\n", L"End of Conversion\r\n", utf8},
      {"Windows-1252 script text", "Caf\xE9 cr\xE8me \x80 \x9C",
       L"Caf\u00E9 cr\u00E8me \u20AC \u0153", utf8},
      {"a UTF-8 path beside script text", "C:\\\xD1\x80\xE6\x97\xA5\\D\xE9j\xE0",
       L"C:\\\u0440\u65E5\\D\u00E9j\u00E0", utf8},
      {"four-byte UTF-8", "\xF0\x9F\x98\x80", L"\U0001F600", utf8},
      {"a cut UTF-8 sequence at the end", "\xE6\x97", L"\u00E6\u2014", utf8},
      {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", L"\u00C0\u00AF\u00ED\u00A0\u20AC",
       utf8},
      {"the user's single-byte code page", "\xE9", L"\u0439", {CP_UTF8, 1251}},
      {"a process without UTF-8: its own code page", "\xD1\x80", L"\u0421\u0402", {1251, 1252}},
  };
  for (const Case& c : cases) {
    Check(DecodeLogText(c.bytes, c.pages) == c.shown, std::string("log text: ") + c.what);
  }
}

void Window() {
  // The size check below expects the defaults, and the later checks that nothing was stored need
  // the key to be absent from the start.
  wt::DeletePlacement();
  LogWindow window;
  Check(CreateLogWindow(GetModuleHandleA(nullptr), SW_SHOWNORMAL, window), "the window is created");
  // Everything below sends messages to these two windows, so without them the rest would only
  // repeat the same failure.
  if (window.main == nullptr || window.log == nullptr) return;
  char name[100] = "";
  GetClassNameA(window.main, name, sizeof name);
  CheckEqual(name, "YARSHIFT", "class name from string 109");
  CheckEqual(TextOf(window.main), "Yarshift", "title from string 101");
  Check(GetDlgItem(window.main, kLogControlId) == window.log, "the log is control 1");
  LONG style = GetWindowLongA(window.log, GWL_STYLE);
  Check((style & (ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL)) ==
            (ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL),
        "the log is a read-only multi-line edit with scroll bars");
  RECT rect;
  GetWindowRect(window.main, &rect);
  Check(rect.right - rect.left == kDefaultWidth && rect.bottom - rect.top == kDefaultHeight,
        "no placement: 625 by 300");

  MessageLog log;
  std::unique_ptr<WindowShell> shell = CreateWindowShell(log, window);
  LogText(log, "first", LogMode::kLine);
  LogText(log, "second", LogMode::kLine);
  shell->ShowLog();
  CheckEqual(TextOf(window.log), "first\r\nsecond\r\n", "the log control shows the log");
  // Wherever the user left the caret or a selection, the log goes on at its
  // end and nothing of it is replaced.
  SendMessageW(window.log, EM_SETSEL, 2, 9);
  LogText(log, "third", LogMode::kLine);
  shell->ShowLog();
  // Puts the caret before "first", where text inserted at the caret would come out ahead of the
  // whole log.
  SendMessageW(window.log, EM_SETSEL, 0, 0);
  LogText(log, "fourth", LogMode::kLine);
  shell->ShowLog();
  CheckEqual(TextOf(window.log), "first\r\nsecond\r\nthird\r\nfourth\r\n",
             "a selection or a caret moved by the user leaves the log in order");
  LogText(log, "only", LogMode::kReplace);
  shell->ShowLog();
  CheckEqual(TextOf(window.log), "only", "mode 2 replaces the log");
  // Longer than the 32,767 characters an edit control accepts by default, so the limit has to be
  // raised for this text to fit.
  std::string big(40000, 'x');
  LogText(log, big, LogMode::kLine);
  shell->ShowLog();
  // "only" was logged without a line end, so the long line follows it directly: 4 characters,
  // 40000 and the closing line break's 2.
  Check(GetWindowTextLengthA(window.log) == 4 + 40000 + 2, "a long log is kept whole");

  MoveWindow(window.main, 10, 10, 500, 260, TRUE);
  // Handles what the resize left in the queue before measuring, and clears it for the quit checks
  // below.
  QuitPosted();
  RECT client, logRect;
  GetClientRect(window.main, &client);
  GetWindowRect(window.log, &logRect);
  // The client rectangle starts at 0, 0, so its right and bottom are its width and height. The
  // log's rectangle is in screen coordinates, so only differences can be compared.
  Check(
      logRect.right - logRect.left == client.right && logRect.bottom - logRect.top == client.bottom,
      "the log fills the client area after a resize");

  // SendMessage returns after the character is handled, so a quit message it caused is already in
  // the queue when QuitPosted looks.
  SendMessageA(window.log, WM_CHAR, 'a', 0);
  Check(!QuitPosted(), "another character does not end the program");
  SendMessageA(window.log, WM_CHAR, 13, 0);
  Check(QuitPosted(), "Enter in the log posts the quit message");
  SendMessageA(window.log, WM_CHAR, 27, 0);
  Check(QuitPosted(), "Escape in the log posts the quit message");
  Check(IsWindow(window.main) && !wt::ReadPlacement().keyExists,
        "Enter and Escape neither close the window nor store the placement");

  SendMessageA(window.main, WM_COMMAND, kExitCommand, 0);
  Check(!IsWindow(window.main) && QuitPosted() && !wt::ReadPlacement().keyExists,
        "command 105 destroys the window without storing the placement");

  // A second window in the same process: creating it must also work when the window class has been
  // registered before.
  LogWindow second;
  CreateLogWindow(GetModuleHandleA(nullptr), SW_SHOWNORMAL, second);
  MoveWindow(second.main, 33, 44, 555, 266, TRUE);
  // The placement must be read from the window before it is destroyed, since its rectangle is gone
  // afterwards. Unlike the exit command, this way out stores it.
  SendMessageA(second.main, WM_CLOSE, 0, 0);
  wt::StoredPlacement stored = wt::ReadPlacement();
  Check(!IsWindow(second.main) && QuitPosted(), "a close destroys the window and ends the loop");
  Check(stored.left == 33 && stored.top == 44 && stored.width == 555 && stored.height == 266,
        "a close stores the placement");
  wt::DeletePlacement();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: yarshift_backend_test <Yarshift.exe> <work folder>\n");
    return 2;
  }
  char program[MAX_PATH];
  // Made full before HostOperations changes the current directory; a relative program path would
  // no longer lead to the file by the time VersionResource opens it.
  GetFullPathNameA(argv[1], sizeof program, program, nullptr);
  // Fails when the folder exists from an earlier run, which is fine, so the result is not looked
  // at.
  CreateDirectoryA(argv[2], nullptr);
  PathTexts();
  ConsoleTexts();
  HostOperations(argv[2]);
  // In the work folder, which HostOperations made the current directory.
  FileOperations();
  TemporaryFiles();
  FolderOperations();
  ScriptLocks();
  VersionResource(program);
  Placements();
  LogDecoding();
  Window();
  // The result becomes the exit code, by which a calling script learns the outcome; wrong usage
  // has already returned 2.
  return wt::ReportChecks("windows backend");
}
