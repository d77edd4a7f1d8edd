// Names and folders on POSIX systems: what a name is without following its
// link, folder listings, modification times and the creation of folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/posix/posix.h"

namespace yarshift::posix {

namespace {

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

EntryKind EntryKindOfMode(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISREG(mode)) return EntryKind::kRegular;
  return EntryKind::kOther;
}

// The kind of `name` in the open folder `folder`, from the listing's own
// type where the file system gives one, else from the name itself.
EntryKind EntryKindIn(DIR* folder, const dirent& entry) {
  switch (entry.d_type) {
    case DT_LNK:
      return EntryKind::kLink;
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_REG:
      return EntryKind::kRegular;
    case DT_UNKNOWN:
      break;
    default:
      return EntryKind::kOther;
  }
  struct stat info;
  if (::fstatat(::dirfd(folder), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::kMissing;  // gone since it was listed
  }
  return EntryKindOfMode(info.st_mode);
}

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

EntryKind EntryKindOfPath(const std::string& path) {
  struct stat info;
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) return EntryKind::kMissing;
  return EntryKindOfMode(info.st_mode);
}

FolderListing ListFolderNames(const std::string& path) {
  FolderListing listing;
  DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
  if (folder == nullptr) {
    listing.failure = ErrorText(errno);
    return listing;
  }
  while (true) {
    // readdir tells its end from a failure only by errno.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      if (errno != 0) listing.failure = ErrorText(errno);
      break;
    }
    if (IsDots(entry->d_name)) continue;
    listing.entries.push_back({entry->d_name, EntryKindIn(folder, *entry)});
  }
  ::closedir(folder);
  return listing;
}

bool FileModificationTime(const std::string& path, FileTime& time) {
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  time = static_cast<FileTime>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

bool SetFileModificationTime(const std::string& path, FileTime time) {
  if (path.empty()) return false;
  // Seconds rounded down, so that a time before 1970 keeps its
  // nanoseconds within 0..999999999.
  FileTime seconds = time / 1000000000, nanoseconds = time % 1000000000;
  if (nanoseconds < 0) {
    seconds -= 1;
    nanoseconds += 1000000000;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(nanoseconds);
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool CreateFolderChain(const std::string& path) {
  // Each name from the top down: a folder there already (made by another
  // thread meanwhile, too) is fine, anything else there is a failure.
  for (size_t end = 0; end != std::string::npos;) {
    end = path.find('/', end + 1);
    const std::string folder = path.substr(0, end);
    if (folder.empty() || folder == "/") continue;
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) continue;
    return false;
  }
  return KindOfPath(path.empty() ? "." : path) == FileKind::kDirectory;
}

}  // namespace yarshift::posix
