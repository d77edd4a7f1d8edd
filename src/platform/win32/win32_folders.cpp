// Names and folders on Windows: what a name is without following its link,
// folder listings, modification times and the creation of folders, all
// through the wide calls and SystemPath, so that folders deeper than 260
// characters are read and written like any other.
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace yarshift::win32 {

namespace {

// A reparse point that names another file (a symbolic link or a junction)
// is a link; other reparse points (a deduplicated or cloud file) are the
// file or folder they hold.
bool IsLink(DWORD attributes, DWORD reparseTag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

EntryKind KindOfAttributes(DWORD attributes, DWORD reparseTag) {
  if (IsLink(attributes, reparseTag)) return EntryKind::kLink;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::kDirectory : EntryKind::kRegular;
}

// `text` in UTF-8; false when it is no valid UTF-16 (a lone surrogate),
// which no UTF-8 name could open again.
bool StrictUtf8(const wchar_t* text, std::string& out) {
  int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  out.resize(static_cast<size_t>(length));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), length, nullptr,
                      nullptr);
  out.resize(static_cast<size_t>(length) - 1);  // the closing zero
  return true;
}

bool IsDots(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

void AddEntry(const WIN32_FIND_DATAW& found, FolderListing& listing) {
  if (IsDots(found.cFileName)) return;
  std::string name;
  if (!StrictUtf8(found.cFileName, name)) {
    listing.unreadableNames.push_back(ErrorText(ERROR_NO_UNICODE_TRANSLATION));
    return;
  }
  listing.entries.push_back(
      {std::move(name), KindOfAttributes(found.dwFileAttributes, found.dwReserved0)});
}

// 100-nanosecond ticks since 1601, as FILETIME counts them.
FileTime TicksOf(const FILETIME& time) {
  return static_cast<FileTime>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime);
}

// The folder above `path` (its separators at the end dropped first), or
// empty when it has none that could be created: a drive, a share's root.
std::string ParentFolder(const std::string& path) {
  size_t end = path.find_last_not_of("/\\");
  if (end == std::string::npos) return std::string();
  size_t separator = path.find_last_of("/\\", end);
  if (separator == std::string::npos) return std::string();
  return path.substr(0, separator + 1);
}

}  // namespace

EntryKind EntryKindOfPath(const std::string& path) {
  if (path.empty()) return EntryKind::kMissing;
  WIN32_FIND_DATAW found;
  // FindFirstFileW reads the name's own entry (its reparse tag too) without
  // following a link; a name with wildcards is no name of a file.
  if (path.find_first_of("*?") != std::string::npos) return EntryKind::kMissing;
  HANDLE search = FindFirstFileW(SystemPath(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // A folder's root ("C:\") has no entry of its own.
    DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
    return KindOfAttributes(attributes, 0);
  }
  FindClose(search);
  return KindOfAttributes(found.dwFileAttributes, found.dwReserved0);
}

FolderListing ListFolderNames(const std::string& path) {
  FolderListing listing;
  std::wstring pattern = SystemPath(path.empty() ? "." : path, true);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // An empty root folder has no names at all, not even "." and "..".
    if (error != ERROR_FILE_NOT_FOUND) listing.failure = ErrorText(error);
    return listing;
  }
  do {
    AddEntry(found, listing);
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) listing.failure = ErrorText(error);
  FindClose(search);
  return listing;
}

bool FileModificationTime(const std::string& path, FileTime& time) {
  if (path.empty()) return false;
  // Opened for no access at all, the file's times are read through links
  // and whoever holds it open.
  HANDLE file = CreateFileW(SystemPath(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written;
  bool ok = GetFileTime(file, nullptr, nullptr, &written) != 0;
  CloseHandle(file);
  if (ok) time = TicksOf(written);
  return ok;
}

bool SetFileModificationTime(const std::string& path, FileTime time) {
  if (path.empty()) return false;
  HANDLE file = CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(time) & 0xFFFFFFFFu);
  written.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(time) >> 32);
  bool ok = SetFileTime(file, nullptr, nullptr, &written) != 0;
  CloseHandle(file);
  return ok;
}

bool CreateFolderChain(const std::string& path) {
  if (path.empty()) return true;
  if (KindOfPath(path) == FileKind::kDirectory) return true;
  // The folders above first, from the top down; a drive or a share's root
  // is there or nothing can make it.
  std::string parent = ParentFolder(path);
  if (!parent.empty() && parent.size() < path.size() && parent.back() != ':' &&
      parent.find_first_not_of("/\\") != std::string::npos) {
    CreateFolderChain(parent);
  }
  if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return true;
  // Made meanwhile by another thread, or there already as a folder.
  return KindOfPath(path) == FileKind::kDirectory;
}

}  // namespace yarshift::win32
