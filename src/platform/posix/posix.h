// Pieces of the POSIX backend that the entry point and the tests use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/host.h"

namespace yarshift::posix {

// Full path of the running executable (from /proc/self/exe); empty when it
// cannot be read.
std::string RunningExecutablePath();

// The file services of the POSIX Host (see Host for what each promises).
FileKind KindOfPath(const std::string& path);
std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OpenFault& fault);
std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path, OpenFault& fault);
std::unique_ptr<ScriptLock> LockScriptFile(const std::string& path,
                                           const std::function<void()>& onWait);
void RemoveTemporaryFiles(const std::string& path);
// The system's reason for the last refused open or create on this thread.
std::string LastFailureText();
bool FlushOutputGroup(const std::vector<OutputFile*>& group);
bool SyncFolderNames(const std::vector<std::string>& folders);
EntryKind EntryKindOfPath(const std::string& path);
FolderListing ListFolderNames(const std::string& path);
bool FileModificationTime(const std::string& path, FileTime& time);
bool SetFileModificationTime(const std::string& path, FileTime time);
bool CreateFolderChain(const std::string& path);

// The argument text of a program started with `arguments` (argv without
// the program itself): the elements joined with one blank. An element that
// is empty, holds a blank or a tab, or begins with "/" and holds another "/"
// (an absolute path, which would otherwise read as a switch), is wrapped in
// double quotes.
// False when the argument text cannot carry `element` so that it reads back
// as that one argument: it holds a double quote and must be quoted, or
// begins with one, or it has a blank or a tab at either end (a quoted
// argument is read without them).
bool CarriesFaithfully(std::string_view element);

std::string JoinArguments(const std::vector<std::string>& arguments);

// An argument vector whose JoinArguments is exactly `text`; false when the
// text cannot be written that way (for instance a tab outside quotes).
bool SplitArguments(std::string_view text, std::vector<std::string>& arguments);

// The argument vector that hands `text` to a child exactly: the split
// vector, or the marker form below when there is none.
std::vector<std::string> ChildArguments(std::string_view text);

// The argument text of this process from argv[1..argc-1], undoing the
// marker form of ChildArguments. `unfaithful` receives the first element
// that the text cannot carry (see CarriesFaithfully), or stays empty; the
// text must not be read then.
std::string ArgumentTextFromArgv(int argc, const char* const* argv, std::string& unfaithful);

// The marker that heads an argument vector carrying the text as one element.
inline constexpr std::string_view kArgumentTextMarker = "--yarshift-argument-text";

// Reads the file version that the build embeds in the executable at `path`
// ("YARSHIFT-FILE-VERSION:" followed by four numbers joined by dots, each at
// most 65535). False when the file has none.
bool ReadEmbeddedVersion(const std::string& path, std::string& version);

// The log as the terminal shows it: each "\r\n" becomes "\n". A "\r" at the
// end of a piece is held in `pendingReturn` until the next piece shows
// whether a "\n" follows it.
std::string ToLineFeeds(std::string_view piece, bool& pendingReturn);

// As above, appending the shown text to `out`.
void AppendLineFeeds(std::string_view piece, bool& pendingReturn, std::string& out);

}  // namespace yarshift::posix
