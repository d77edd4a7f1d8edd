// The review page of a batch (--report FILE.html): one self-contained HTML
// page with the summary, the scripts that need a look (most markers first),
// every script beside what it became, line for line, with its markers and
// messages, and the explanation of each message that occurs. Each script's
// text is kept in the page as inert data and laid out only when it is
// opened, so a page of thousands of scripts opens at once.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "batch/job.h"

namespace yarshift::batch {

// One script as the page holds it.
struct ReviewScript {
  std::string path;
  Result result = Result::kFailed;
  int markers = 0;
  int errors = 0;
  int warnings = 0;
  int32_t lines = 0;
  // The script's data: a JSON object (source and output lines, where each
  // source line's output begins, the marker lines, the messages), escaped
  // so that it can stand inside a script element.
  std::string data;
  // What each of its messages links to: the entry's key (the message id,
  // or its text up to the first colon), a message text and its id, decoded.
  struct Key {
    std::string key, text, id;
  };
  std::vector<Key> keys;
};

struct ReviewPage {
  std::mutex mutex;
  std::vector<ReviewScript> scripts;  // in the order of the script list
};

// Makes room for `total` scripts.
void StartReview(ReviewPage& page, size_t total);

// Takes what the page shows of script `index` (its source, output and line
// map are read, not kept). Safe to call from any thread.
void AddToReview(ReviewPage& page, size_t index, const ScriptReport& report);

// The whole page. `messagesDocument` is the text of docs/messages.md (empty
// when there is none): the entries of the messages that occur are copied
// into the page.
std::string RenderReview(const ReviewPage& page, std::string_view messagesDocument);

// Text of a script or a path as the page shows it, in UTF-8: every
// well-formed UTF-8 sequence as it stands, every other byte read as
// Windows-1252; control characters other than the tab and the line feed as
// their visible symbols (U+2400 on).
std::string DecodeScriptText(std::string_view bytes);

// A message text up to its first colon, where the part that names the case
// begins (blanks before the colon dropped); the whole text when that is
// empty.
std::string_view MessageHead(std::string_view text);

// `text` decoded and escaped for HTML text and attribute values.
std::string EscapeHtml(std::string_view text);

// Appends `text` decoded as a JSON string, with "<" as \u003c so that it
// can stand inside a script element.
void AppendJsonText(std::string& out, std::string_view text);

// One entry of docs/messages.md: a heading and what follows it up to the
// next heading of the same or a higher level.
struct MessageEntry {
  std::string id;       // the message id the heading names (e.g. YS201); may be empty
  std::string message;  // the message text the heading quotes
  std::string body;     // the entry's Markdown, heading excluded
};

// The entries of a messages document; headings of levels 2 and 3 start one.
std::vector<MessageEntry> ParseMessagesDocument(std::string_view document);

// The entry a message links to: the one of its id when it has one, else
// the one whose message text begins the message (the longest); -1 for none.
int FindMessageEntry(const std::vector<MessageEntry>& entries, std::string_view id,
                     std::string_view text);

}  // namespace yarshift::batch
