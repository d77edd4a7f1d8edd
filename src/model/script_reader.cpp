#include "model/script_reader.h"

#include <deque>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "text/scanner.h"
#include "text/slot_thread.h"

namespace yarshift {

namespace {

// A batch ends after this many lines or once its text reaches this size:
// few hand-overs between the threads, little memory. The batches read here
// (the first, and all of them with no thread) are small: a short script
// is not read ahead, and the conversion starts early. Those the thread
// reads are larger: each hand-over wakes the other side, and that costs
// more than reading the lines on a busy machine.
struct BatchSize {
  size_t lines;
  size_t text;
};
constexpr BatchSize kFirstBatch{1024, 1 << 16};
constexpr BatchSize kAheadBatch{2048, 1 << 17};
constexpr size_t kReadyBatches = 4;

}  // namespace

struct ScriptReader::Batch {
  struct Line {
    uint32_t offset = 0;  // of the line's text in `text`
    uint32_t size = 0;
    int32_t cursor = 0;
    int32_t length = 0;    // what ReadLine returned
    int32_t dropped = -1;  // where a NUL cut text off the line, or -1
    LineSelection selection;
  };
  std::string text;
  std::vector<Line> lines;
  bool last = false;  // the script ends after these lines
  // The last batch, when a read of the file failed after its lines.
  bool failed = false;
  std::string failure;
};

// The file and what reads it ahead. Once the thread runs, only the thread
// touches `file`; `ready` and `spare` are shared under the slot's mutex.
struct ScriptReader::Ahead {
  explicit Ahead(const Definitions& d) : defs(d) {}
  ~Ahead() { slot.Stop(); }

  const Definitions& defs;
  TextReader file;
  SlotThread slot;
  // The batches read ahead, in order, at most kReadyBatches of them: the
  // thread goes on reading while the conversion is slow for a while (a
  // long statement, a busy processor), and the conversion goes on while
  // the thread is. One batch alone keeps each side waiting for the other.
  std::deque<Batch> ready;
  std::vector<Batch> spare;  // taken back, their storage for the next

  // Reads the next lines of the file into `batch`, replacing what it held.
  // Each line is read straight onto the end of the batch's text, which has
  // room for a whole batch of `size`: no copy in between, and no growth.
  void Fill(Batch& batch, BatchSize size) {
    batch.text.clear();
    batch.text.reserve(size.text + kLineLimit);
    batch.lines.clear();
    batch.lines.reserve(size.lines);
    batch.failed = false;
    while (batch.lines.size() < size.lines && batch.text.size() < size.text) {
      Batch::Line line;
      line.offset = static_cast<uint32_t>(batch.text.size());
      line.length = ReadLineInto(batch.text, file, line.cursor, line.dropped);
      if (line.length < 0) {
        // Read on the thread: the failure goes to the reader with the batch.
        batch.last = true;
        batch.failed = file.ReadFailed();
        batch.failure = file.Failure();
        return;
      }
      line.size = static_cast<uint32_t>(batch.text.size() - line.offset);
      const std::string_view text(batch.text.data() + line.offset, line.size);
      const char first = CharAt(text, line.cursor);
      if (first != '\0' && first != ';') line.selection = SelectLine(defs, text, line.cursor);
      batch.lines.push_back(line);
    }
    batch.last = false;
  }

  void Run() {
    Batch next;
    for (;;) {
      Fill(next, kAheadBatch);
      std::unique_lock<std::mutex> lock(slot.mutex);
      slot.changed.wait(lock, [this] { return ready.size() < kReadyBatches || slot.stop; });
      if (slot.stop) return;
      const bool last = next.last;
      ready.push_back(std::move(next));
      slot.changed.notify_all();
      if (last) return;
      next = Batch{};
      if (!spare.empty()) {
        next = std::move(spare.back());
        spare.pop_back();
      }
    }
  }

  // Starts the thread. When the system gives none, the batches are read by
  // the reader's caller, as for a short script.
  void Start() {
    slot.Start([this] { Run(); });
  }

  // The next batch into `batch` (whose storage the thread takes back).
  void Take(Batch& batch) {
    if (!slot.Running()) {
      Fill(batch, kFirstBatch);
      return;
    }
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [this] { return !ready.empty(); });
    std::swap(batch, ready.front());
    spare.push_back(std::move(ready.front()));
    ready.pop_front();
    slot.changed.notify_all();
  }
};

ScriptReader::ScriptReader(const Definitions& defs) : defs_(defs) {}

ScriptReader::~ScriptReader() = default;

bool ScriptReader::Open(FileServices& files, const std::string& path) {
  Close();
  ahead_ = std::make_unique<Ahead>(defs_);
  open_ = ahead_->file.Open(files, path);
  fault_ = ahead_->file.fault();
  return open_;
}

void ScriptReader::OpenText(std::string text) {
  Close();
  ahead_ = std::make_unique<Ahead>(defs_);
  ahead_->file.OpenText(std::move(text));
  open_ = true;
}

void ScriptReader::Close() {
  ahead_.reset();
  current_.reset();
  taken_ = 0;
  open_ = false;
  selection_ = {};
  dropped_ = -1;
  linesRead_ = 0;
  looksUtf16_ = false;
  readFailed_ = false;
  failure_.clear();
}

void ScriptReader::NextBatch() {
  const bool first = current_ == nullptr;
  if (first) current_ = std::make_unique<Batch>();
  ahead_->Take(*current_);
  taken_ = 0;
  // A script longer than one batch is worth a thread; text in memory is
  // only ever a test's.
  if (first && readAhead_ && !current_->last && !ahead_->file.InMemory()) ahead_->Start();
}

int ScriptReader::Read(std::string& line, int& cursor) {
  std::string_view view;
  const int length = Read(view, cursor);
  line.assign(view);
  return length;
}

int ScriptReader::Read(std::string_view& line, int& cursor) {
  line = {};
  cursor = 0;
  if (!open_) return -1;
  if (current_ == nullptr || taken_ == current_->lines.size()) {
    if (current_ != nullptr && current_->last) return EndOfScript();
    NextBatch();
    if (current_->lines.empty()) return EndOfScript();
  }
  const Batch::Line& taken = current_->lines[taken_++];
  line = std::string_view(current_->text).substr(taken.offset, taken.size);
  cursor = taken.cursor;
  selection_ = taken.selection;
  dropped_ = taken.dropped;
  // Text of two bytes a character without its mark has a NUL beside the
  // first character of its first line, and then of nearly every line.
  if (++linesRead_ == 1) looksUtf16_ = taken.dropped == 0 || taken.dropped == 1;
  return taken.length;
}

int ScriptReader::EndOfScript() {
  readFailed_ = current_->failed;
  failure_ = current_->failure;
  return -1;
}

}  // namespace yarshift
