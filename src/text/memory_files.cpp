/*
 * Routes a conversion's reads and writes either to a map in memory or to the file services. A read
 * tries the texts written so far, then the frozen snapshot, then the disk; a null `memory` goes
 * straight to the disk. A text written in memory can be read back only after CloseWritten has
 * stored it.
 */
#include "text/memory_files.h"

namespace yarshift {

bool OpenForReading(MemoryFiles* memory, FileServices& files, TextReader& reader,
                    const std::string& path) {
  if (memory) {
    auto found = memory->files.find(path);
    if (found != memory->files.end()) {
      reader.OpenText(found->second);
      return true;
    }
    if (memory->frozen) {
      auto frozen = memory->frozen->find(path);
      if (frozen != memory->frozen->end()) {
        if (!frozen->second) {
          // Missing then, whatever is there now: the reader tells it so.
          FileServices none;
          return reader.Open(none, path);
        }
        reader.OpenText(*frozen->second);
        return true;
      }
    }
  }
  return reader.Open(files, path);
}

bool ReadWholeText(MemoryFiles* memory, FileServices& files, const std::string& path,
                   std::string& out) {
  TextReader reader;
  if (!OpenForReading(memory, files, reader, path)) return false;
  while (reader.ReadPiece(out, 1 << 20)) {
  }
  // The loop also ends on a failed read, and `out` may then hold part of the text.
  return !reader.ReadFailed();
}

bool OpenForWriting(MemoryFiles* memory, FileServices& files, TextWriter& writer,
                    const std::string& path) {
  if (!memory) return writer.Open(files, path);
  if (path.empty()) return false;
  writer.OpenMemory();
  return true;
}

bool CloseWritten(MemoryFiles* memory, TextWriter& writer, const std::string& path,
                  CommitMode mode) {
  bool written = writer.Close(mode);
  // From here on this text hides a frozen one of the same path.
  if (memory) memory->files[path] = writer.memory();
  return written;
}

}  // namespace yarshift
