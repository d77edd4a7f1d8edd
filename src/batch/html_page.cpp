// The review page put together: its fixed parts (style and the code that
// lays out a script when it is opened), the summary and the lists written
// as HTML, the message entries, and each script's data.
#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>

#include "batch/html_report.h"
#include "batch/report.h"
#include "text/scanner.h"

namespace yarshift::batch {

namespace {

// The page may load nothing from anywhere: it is read where it was written.
constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
)";

// The class names here are shared with the rest of the page: the Append functions below write
// "failed", "check", "list" and "entry", and the script in kCode sets "dg", "mk", "msg", "part"
// and "hit". "sev-error" and "sev-warning" are built there from the severity word of a message, so
// a rename has to be made in both places.
constexpr const char* kStyle = R"(<style>
body { font: 14px/1.4 system-ui, sans-serif; margin: 0 1.5em 3em; color: #1d1d1f; }
h1 { font-size: 1.5em; margin: .8em 0 .3em; }
h2 { font-size: 1.2em; margin: 1.4em 0 .4em; border-bottom: 1px solid #ccd; }
table { border-collapse: collapse; }
.counts td, .counts th, .list td, .list th { padding: .15em .8em .15em 0; text-align: left; }
.counts td { text-align: right; }
.list td.n { text-align: right; }
.list tr:hover { background: #f1f3f8; }
a { color: #0645ad; }
.failed { color: #a00; font-weight: bold; }
.check { color: #8a5300; }
details > summary { cursor: pointer; margin: .5em 0; }
#view { margin-top: 1em; }
#view h2 { margin-top: .6em; }
#view .diags { margin: .3em 0 .8em; padding-left: 1.2em; }
.code { table-layout: fixed; width: 100%; font: 12px/1.35 ui-monospace, "DejaVu Sans Mono", monospace; tab-size: 4; }
.code col.n { width: 4.5em; }
.code th { background: #e8eaf0; text-align: left; padding: .2em .5em; position: sticky; top: 0; }
.code td { padding: 0 .5em; white-space: pre-wrap; overflow-wrap: anywhere; vertical-align: top; }
.code td.n { color: #888; text-align: right; user-select: none; border-right: 1px solid #dde; }
.code tr.first td { border-top: 1px solid #eef; }
.code td.dg { background: #fff4c2; }
.code td.mk { background: #ffd9d9; color: #700; font-weight: bold; }
.code tr.msg td { background: #fff8e0; font-family: system-ui, sans-serif; white-space: normal; padding: .15em .5em; }
.code tr.msg.error td { background: #fde8e8; }
.code tr.hit td { outline: 2px solid #f0a000; }
.code tr.part td { color: #667; background: #f6f7fa; }
.sev-error { color: #b00; font-weight: bold; }
.sev-warning { color: #8a5300; font-weight: bold; }
.entry { border-left: 3px solid #ccd; padding: .1em 1em; margin: 1em 0; }
.entry:target { border-color: #f0a000; background: #fffbea; }
.entry pre, .entry code { background: #f3f4f7; }
.entry pre { padding: .4em .6em; overflow-x: auto; }
.id { font-family: ui-monospace, monospace; background: #e8eaf0; padding: 0 .3em; border-radius: 3px; }
</style>
</head>
)";

// Lays out a script when its link is followed (#sN, or #sN-L for source
// line L), from the data element dN; nothing is laid out before.
constexpr const char* kCode = R"(<script>
(function () {
  "use strict";
  var view = document.getElementById("view");
  var keys = JSON.parse(document.getElementById("keys").textContent);
  function esc(t) {
    return String(t).replace(/[&<>"]/g, function (c) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" }[c];
    });
  }
  function about(m) {
    var id = m[3] ? '<span class="id">' + esc(m[3]) + "</span> " : "";
    var k = keys[m[4]];
    return id + (k === undefined ? "" : ' <a href="#m' + k + '">about this message</a>');
  }
  function diag(m) {
    return '<span class="sev-' + m[1] + '">' + m[1] + "</span>: " + esc(m[2]) + " " + about(m);
  }
  function row(cls, id, sn, st, scls, on, ot, ocls) {
    return "<tr" + (id ? ' id="' + id + '"' : "") + (cls ? ' class="' + cls + '"' : "") +
      '><td class="n">' + sn + "</td><td" + (scls ? ' class="' + scls + '"' : "") + ">" +
      esc(st) + '</td><td class="n">' + on + "</td><td" + (ocls ? ' class="' + ocls + '"' : "") +
      ">" + esc(ot) + "</td></tr>";
  }
  function layout(i, d) {
    var out = [], mk = {}, byLine = {}, loose = [];
    d.k.forEach(function (n) { mk[n] = true; });
    d.d.forEach(function (m) {
      if (m[0] > 0 && m[0] <= d.s.length) (byLine[m[0]] = byLine[m[0]] || []).push(m);
      else loose.push(m);
    });
    function outputs(cls, from, to, sn, st, scls, id) {
      var first = true;
      for (var o = from; o < to || first; o++) {
        var has = o < to;
        out.push(row((first ? "first " : "") + cls, first ? id : "", first ? sn : "",
          first ? st : "", first ? scls : "", has ? o : "", has ? d.o[o - 1] : "",
          has && mk[o] ? "mk" : ""));
        first = false;
      }
    }
    var aligned = d.m.length === d.s.length + 1;
    if (aligned) {
      if (d.m[0] > 1) outputs("part", 1, d.m[0], "", "", "", "");
      for (var l = 1; l <= d.s.length; l++) {
        var ms = byLine[l];
        outputs("", d.m[l - 1], d.m[l], l, d.s[l - 1], ms ? "dg" : "", "s" + i + "-" + l);
        (ms || []).forEach(function (m) {
          out.push('<tr class="msg ' + m[1] + '"><td class="n"></td><td colspan="3">' + diag(m) + "</td></tr>");
        });
      }
      if (d.m[l - 1] <= d.o.length) outputs("part", d.m[l - 1], d.o.length + 1, "", "", "", "");
    } else {
      for (var r = 0; r < Math.max(d.s.length, d.o.length); r++) {
        out.push(row("", "s" + i + "-" + (r + 1), r < d.s.length ? r + 1 : "", d.s[r] || "",
          byLine[r + 1] ? "dg" : "", r < d.o.length ? r + 1 : "", d.o[r] || "", mk[r + 1] ? "mk" : ""));
      }
    }
    var list = d.d.map(function (m) {
      var at = m[0] > 0 ? '<a href="#s' + i + "-" + m[0] + '">line ' + m[0] + "</a>: " : "";
      return "<li>" + at + diag(m) + "</li>";
    });
    view.innerHTML = '<h2 id="script">' + esc(d.p) + "</h2>" +
      '<p><a href="#top">back to the summary</a></p>' +
      (list.length ? '<ul class="diags">' + list.join("") + "</ul>" : "<p>No messages.</p>") +
      '<table class="code"><colgroup><col class="n"><col><col class="n"><col></colgroup>' +
      "<thead><tr><th></th><th>version 2 (.yar)</th><th></th><th>version 3 (.ya3)</th></tr></thead><tbody>" +
      out.join("") + "</tbody></table>";
  }
  var overview = document.getElementById("overview");
  var shown = -1;
  // A script, when one is open, takes the place of the summary and lists.
  function show() {
    if (location.hash === "" || location.hash === "#top") {
      overview.hidden = false;
      view.hidden = true;
      return;
    }
    var m = /^#s(\d+)(?:-(\d+))?$/.exec(location.hash);
    var e = m && document.getElementById("d" + m[1]);
    if (!e) return;
    overview.hidden = true;
    view.hidden = false;
    var i = +m[1];
    if (i !== shown) { layout(i, JSON.parse(e.textContent)); shown = i; }
    var old = view.querySelector("tr.hit");
    if (old) old.classList.remove("hit");
    var target = m[2] && document.getElementById("s" + i + "-" + m[2]);
    if (target) target.classList.add("hit");
    if (target) target.scrollIntoView({ block: "center" });
    else window.scrollTo(0, 0);
  }
  window.addEventListener("hashchange", show);
  show();
  document.documentElement.setAttribute("data-opened-ms", Math.round(performance.now()));
})();
</script>
)";

// EscapeHtml also decodes the bytes, so the text may be raw or already decoded; it must not be
// escaped yet, or "&amp;" would show up on the page as typed.
void AppendHtmlText(std::string& out, std::string_view text) { out += EscapeHtml(text); }

// Inline Markdown of an entry: `code` spans; everything else is text.
void AppendInline(std::string& out, std::string_view text) {
  // Each round takes one pair of backticks off the front: "a `b` c" writes "a ", then b as code,
  // and leaves " c" for the next round or the final append.
  for (size_t tick; (tick = text.find('`')) != std::string_view::npos;) {
    size_t close = text.find('`', tick + 1);
    // A backtick without a partner ends the loop with the text untouched, so it is written below
    // as an ordinary character.
    if (close == std::string_view::npos) break;
    AppendHtmlText(out, text.substr(0, tick));
    out += "<code>";
    AppendHtmlText(out, text.substr(tick + 1, close - tick - 1));
    out += "</code>";
    text.remove_prefix(close + 1);
  }
  AppendHtmlText(out, text);
}

// The marker must stand in the first column and have something after its blank. The caller cuts
// two characters off the line on the strength of this test.
bool IsListItem(std::string_view line) {
  return line.size() > 2 && (line[0] == '-' || line[0] == '*') && line[1] == ' ';
}

// The Markdown of an entry as HTML: paragraphs, lists, fenced and indented
// code, headings. What it does not know stays readable text.
std::string MarkdownHtml(std::string_view body) {
  // Lines of a paragraph are gathered here and written only when something ends it, so a code span
  // may begin on one line and close on the next.
  std::string out, paragraph;
  bool inList = false, inFence = false;
  auto endParagraph = [&] {
    if (!paragraph.empty()) {
      out += "<p>";
      AppendInline(out, paragraph);
      out += "</p>\n";
      paragraph.clear();
    }
  };
  // May be called with no list open; then it writes nothing, which lets each kind of block close
  // whatever came before it without asking.
  auto endList = [&] {
    if (inList) out += "</ul>\n";
    inList = false;
  };
  while (!body.empty()) {
    size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // A last line without a line end gives npos, and npos + 1 would wrap to 0: nothing would be
    // removed and the loop would not end.
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the first three characters count, so a language name after the opening fence is
    // dropped.
    bool fence = line.substr(0, 3) == "```";
    // Inside a fence this test comes before all others, so blank lines, "#" and "- " are kept as
    // code; only another fence line gets out.
    if (inFence) {
      if (fence) {
        out += "</pre>\n";
        inFence = false;
      } else {
        AppendHtmlText(out, line);
        out += "\n";
      }
      continue;
    }
    bool indented = line.substr(0, 4) == "    " || (!line.empty() && line[0] == '\t');
    // Indentation means code only when no paragraph or list is open; otherwise the line goes
    // through the tests below like any other.
    if (fence || (indented && paragraph.empty() && !inList)) {
      endParagraph();
      endList();
      if (fence) {
        out += "<pre>";
        inFence = true;
      } else {
        out += "<pre>";
        // An indented line begins with a tab or with four blanks and so is not empty, which makes
        // line[0] valid here. Deeper indentation stays part of the code.
        AppendHtmlText(out, line.substr(line[0] == '\t' ? 1 : 4));
        out += "</pre>\n";
      }
    } else if (line.find_first_not_of(" \t") == std::string_view::npos) {
      endParagraph();
      endList();
    } else if (line[0] == '#') {
      endParagraph();
      endList();
      out += "<h4>";
      // A line of nothing but "#" gives npos, which substr would answer with an exception; the min
      // turns it into an empty heading. Every level becomes h4, below the h3 that AppendEntries
      // gives the entry itself.
      AppendInline(out, line.substr(std::min(line.find_first_not_of('#'), line.size())));
      out += "</h4>\n";
    } else if (IsListItem(line)) {
      endParagraph();
      // Only the first item opens the list. Items that follow directly join it, until endList is
      // called for a blank line, a heading or code.
      if (!inList) out += "<ul>\n";
      inList = true;
      out += "<li>";
      AppendInline(out, line.substr(2));
      out += "</li>\n";
    } else {
      if (!paragraph.empty()) paragraph += ' ';
      // Blank lines were handled above, so a character other than blank or tab is found here.
      // "one" followed by "  two" is gathered as "one two".
      paragraph.append(line.substr(line.find_first_not_of(" \t")));
    }
  }
  // A fence still open at the end of the body is closed here, or the rest of the page would be
  // shown as part of it.
  if (inFence) out += "</pre>\n";
  endParagraph();
  endList();
  // Indented code lines in a row become one block.
  for (size_t at; (at = out.find("</pre>\n<pre>")) != std::string::npos;) out.replace(at, 12, "\n");
  return out;
}

// Sorts `text` into the id it begins with (letters then digits, as YS201)
// and the message text after it, without quotes, backticks or separators.
void SplitHeading(std::string_view text, MessageEntry& entry) {
  // Strips from both ends only; the same characters inside the text stay. Text made of nothing
  // else gives an empty view.
  auto trim = [](std::string_view t) {
    const char* junk = " \t`\"':.-";
    size_t first = t.find_first_not_of(junk);
    if (first == std::string_view::npos) return std::string_view();
    size_t last = t.find_last_not_of(junk);
    return t.substr(first, last - first + 1);
  };
  text = trim(text);
  // Counts the capital letters at the front, then the digits after them; both counts are offsets
  // into the trimmed text.
  size_t letters = 0;
  while (letters < text.size() && text[letters] >= 'A' && text[letters] <= 'Z') ++letters;
  size_t digits = letters;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (letters > 0 && digits > letters &&
      (digits == text.size() || !std::isalnum(static_cast<unsigned char>(text[digits])))) {
    // For "YS201: `no such file`" letters is 2 and digits is 5: the id is "YS201" and the rest is
    // trimmed to "no such file". For "YS201b" the letter after the digits rules an id out, and the
    // whole text becomes the message.
    entry.id = std::string(text.substr(0, digits));
    text = trim(text.substr(digits));
  }
  // Empty when the heading is an id alone; FindMessageEntry then passes over the entry when it
  // matches by text, and AppendEntries takes the title from the sample.
  entry.message = std::string(text);
}

// The length is compared first, so that a text shorter than the prefix fails instead of being
// compared by its shorter part.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The anchors of the message entries of the page, by key, most frequent
// first; and how often each occurs.
struct KeyCount {
  std::string key;  // decoded, as the scripts' data holds it
  // The whole text of the first message with this key, shown as the example and used to look up an
  // entry when there is no id.
  std::string sample;
  // Empty when the message carries no id.
  std::string id;
  int count = 0;
};

// A key's position in the result is its anchor number, used by both AppendEntries and AppendKeys,
// so the vector must keep its order once it is returned.
std::vector<KeyCount> CountKeys(const ReviewPage& page) {
  std::map<std::string, KeyCount> byKey;
  for (const ReviewScript& script : page.scripts) {
    for (const ReviewScript::Key& key : script.keys) {
      KeyCount& entry = byKey[key.key];
      // Tests for the first occurrence and counts it in one go. Sample and id thus come from the
      // earliest script in page order, and a key logged three times in one script counts three
      // times.
      if (entry.count++ == 0) {
        entry.key = key.key;
        entry.sample = key.text;
        entry.id = key.id;
      }
    }
  }
  std::vector<KeyCount> keys;
  for (auto& [key, entry] : byKey) keys.push_back(std::move(entry));
  // The map hands the keys over in sorted order and the sort is stable, so keys with equal counts
  // stay sorted by name and the same input gives the same numbering.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const KeyCount& a, const KeyCount& b) { return a.count > b.count; });
  return keys;
}

void AppendCounts(std::string& out, const ReviewPage& page) {
  // Indexed by the value of Result itself, so those values have to lie between 0 and 3; a further
  // result needs a larger array and a row of its own below.
  int counts[4] = {0, 0, 0, 0}, markers = 0, errors = 0, warnings = 0;
  int64_t lines = 0;
  for (const ReviewScript& script : page.scripts) {
    ++counts[static_cast<int>(script.result)];
    markers += script.markers;
    errors += script.errors;
    warnings += script.warnings;
    lines += script.lines;
  }
  // All counts are widened to one type so that a single loop can write them; the order here is the
  // order on the page.
  const std::pair<const char*, int64_t> rows[] = {
      {"scripts", static_cast<int64_t>(page.scripts.size())},
      {"converted cleanly", counts[static_cast<int>(Result::kConverted)]},
      {"converted with things to check", counts[static_cast<int>(Result::kToCheck)]},
      {"kept (output edited by hand)", counts[static_cast<int>(Result::kKept)]},
      {"failed", counts[static_cast<int>(Result::kFailed)]},
      {"marker lines", markers},
      {"errors", errors},
      {"warnings", warnings},
      {"script lines", lines}};
  out += "<h2>Summary</h2>\n<table class=\"counts\">\n";
  for (const auto& [what, count] : rows) {
    out += "<tr><th>" + std::string(what) + "</th><td>" + std::to_string(count) + "</td></tr>\n";
  }
  out += "</table>\n";
}

// `index` is the script's place in page.scripts, not its row in the table: the link #sN makes the
// page's code open the data element dN.
void AppendScriptRow(std::string& out, const ReviewScript& script, size_t index) {
  const char* cls = script.result == Result::kFailed    ? " class=\"failed\""
                    : script.result == Result::kToCheck ? " class=\"check\""
                                                        : "";
  out += "<tr><td><a href=\"#s" + std::to_string(index) + "\">";
  // A path may hold "&" or "<", so it is escaped; the other cells are numbers and fixed texts.
  AppendHtmlText(out, script.path);
  out += "</a></td><td class=\"n\">" + std::to_string(script.markers) + "</td><td class=\"n\">" +
         std::to_string(script.errors) + "</td><td class=\"n\">" + std::to_string(script.warnings) +
         "</td><td" + cls + ">" + ResultText(script.result) + "</td></tr>\n";
}

void AppendLists(std::string& out, const ReviewPage& page) {
  // Holds indexes instead of sorting the scripts, because a script's index is also the number in
  // its link and data element.
  std::vector<size_t> look;
  for (size_t i = 0; i < page.scripts.size(); ++i) {
    Result result = page.scripts[i].result;
    // Scripts that were kept are left out here and appear only in the full list.
    if (result == Result::kToCheck || result == Result::kFailed) look.push_back(i);
  }
  // Markers weigh first, then errors and warnings together, then page order: a script with 3
  // markers and no warnings comes before one with 1 marker and 9 warnings.
  std::stable_sort(look.begin(), look.end(), [&](size_t a, size_t b) {
    const ReviewScript &x = page.scripts[a], &y = page.scripts[b];
    if (x.markers != y.markers) return x.markers > y.markers;
    return x.errors + x.warnings > y.errors + y.warnings;
  });
  const char* head =
      "<table class=\"list\">\n<tr><th>script</th><th>markers</th><th>errors</th>"
      "<th>warnings</th><th>result</th></tr>\n";
  out += "<h2>Scripts to check (" + std::to_string(look.size()) + ")</h2>\n";
  if (look.empty()) {
    out += "<p>None: every script converted cleanly.</p>\n";
  } else {
    out += head;
    for (size_t i : look) AppendScriptRow(out, page.scripts[i], i);
    out += "</table>\n";
  }
  // Folded until the reader opens it, and in page order, so scripts to check or failed are listed
  // a second time here.
  out += "<details><summary>All scripts (" + std::to_string(page.scripts.size()) + ")</summary>\n";
  out += head;
  for (size_t i = 0; i < page.scripts.size(); ++i) AppendScriptRow(out, page.scripts[i], i);
  out += "</table>\n</details>\n";
}

void AppendEntries(std::string& out, const std::vector<KeyCount>& keys,
                   const std::vector<MessageEntry>& entries, bool haveDocument) {
  out += "<h2 id=\"messages\">Messages (" + std::to_string(keys.size()) + ")</h2>\n";
  if (keys.empty()) out += "<p>No script logged a message.</p>\n";
  for (size_t k = 0; k < keys.size(); ++k) {
    const KeyCount& key = keys[k];
    // Negative when no entry fits; each use of entries[found] below has to be guarded by that.
    int found = FindMessageEntry(entries, key.id, key.sample);
    // A message without an id borrows the one from the heading of the entry its text matched; an
    // id of its own takes precedence.
    std::string id = found >= 0 && key.id.empty() ? entries[found].id : key.id;
    // The number must be the one AppendKeys writes for the same key, since the "about this
    // message" links are built from it.
    out += "<div class=\"entry\" id=\"m" + std::to_string(k) + "\"><h3>";
    if (!id.empty()) out += "<span class=\"id\">" + EscapeHtml(id) + "</span> ";
    // An entry headed by its id alone is named by what its messages say.
    AppendHtmlText(out, found >= 0 && !entries[found].message.empty() ? entries[found].message
                                                                      : MessageHead(key.sample));
    out += "</h3>\n<p>" + std::to_string(key.count) + (key.count == 1 ? " time" : " times") +
           ", for instance: <code>";
    AppendHtmlText(out, key.sample);
    out += "</code></p>\n";
    if (found >= 0) {
      // The body is Markdown source, so it is converted here rather than escaped; MarkdownHtml
      // does the escaping of its text.
      out += MarkdownHtml(entries[found].body);
    } else if (haveDocument) {
      // Said only when a document was given; without one it would be repeated under each message.
      out += "<p>docs/messages.md has no entry for this message.</p>\n";
    }
    out += "</div>\n";
  }
}

// The keys of the page's message entries and their anchors, for the code
// that lays out a script: {"key": anchor number, ...}.
void AppendKeys(std::string& out, const std::vector<KeyCount>& keys) {
  // Declared as JSON, so the browser does not run it; the page's code reads it as text and parses
  // it.
  out += "<script type=\"application/json\" id=\"keys\">{";
  for (size_t k = 0; k < keys.size(); ++k) {
    if (k > 0) out += ',';
    // Written from the decoded key, the same form the scripts' data holds, so that a lookup by a
    // message's key finds it. Keys come from a map, so no name occurs twice.
    AppendJsonText(out, keys[k].key);
    out += ":" + std::to_string(k);
  }
  out += "}</script>\n";
}

}  // namespace

std::vector<MessageEntry> ParseMessagesDocument(std::string_view document) {
  std::vector<MessageEntry> entries;
  // False until the first entry heading and again after a top-level title: text in those places
  // belongs to no entry and is dropped.
  bool inEntry = false;
  while (!document.empty()) {
    size_t end = document.find('\n');
    std::string_view line = document.substr(0, end);
    document.remove_prefix(end == std::string_view::npos ? document.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The position of the first other character is the number of "#" at the front: 2 for "##
    // YS201". An empty line or one of "#" alone gives npos, and "#word" fails for lack of a blank.
    size_t hashes = line.find_first_not_of('#');
    bool heading = hashes != std::string_view::npos && hashes > 0 && line[hashes] == ' ';
    // Levels 2 and 3 each start an entry. Deeper headings fall through to the body, where
    // MarkdownHtml renders them.
    if (heading && (hashes == 2 || hashes == 3)) {
      entries.emplace_back();
      SplitHeading(line.substr(hashes), entries.back());
      inEntry = true;
    } else if (heading && hashes < 2) {
      inEntry = false;
    } else if (inEntry) {
      // Each line is stored with a plain "\n", whatever line end the document uses.
      entries.back().body.append(line).append("\n");
    }
  }
  // A heading that only groups the entries below it says nothing itself.
  std::erase_if(entries, [](const MessageEntry& e) {
    return e.body.find_first_not_of(" \t\n") == std::string::npos;
  });
  return entries;
}

// Returns the index of the entry, or -1. A message with an id is matched by id alone, one without
// by the longest entry message its text begins with.
int FindMessageEntry(const std::vector<MessageEntry>& entries, std::string_view id,
                     std::string_view text) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const MessageEntry& entry = entries[i];
    if (!id.empty()) {
      if (entry.id == id) return static_cast<int>(i);
      // With an id given, the text is not consulted, so an id without an entry gives -1 even if
      // some heading would fit the words.
      continue;
    }
    // The longest match wins: for "Cannot open file x", the entry "cannot open file" (16
    // characters) beats "cannot open" (11). Between equal lengths the earlier entry stays.
    if (!entry.message.empty() && entry.message.size() > bestLength &&
        StartsWithNoCase(text, entry.message)) {
      best = static_cast<int>(i);
      bestLength = entry.message.size();
    }
  }
  return best;
}

// Reads page.scripts without taking page.mutex, so all calls of AddToReview have to be finished
// before this runs.
std::string RenderReview(const ReviewPage& page, std::string_view messagesDocument) {
  std::vector<MessageEntry> entries = ParseMessagesDocument(messagesDocument);
  std::vector<KeyCount> keys = CountKeys(page);
  // An estimate for the reservation only; being off costs memory or a reallocation, not
  // correctness. The path counts twice because a script can stand in both lists: 10000 bytes of
  // data and a path of 30 add 10260.
  size_t size = std::accumulate(page.scripts.begin(), page.scripts.end(), size_t(1 << 16),
                                [](size_t sum, const ReviewScript& s) {
                                  return sum + s.data.size() + s.path.size() * 2 + 200;
                                });
  std::string out;
  out.reserve(size);
  out += kHead;
  out += "<title>Yarshift review: " + std::to_string(page.scripts.size()) +
         (page.scripts.size() == 1 ? " script" : " scripts") + "</title>\n";
  out += kStyle;
  // This element holds just the summary and the lists, which the page's code hides while a script
  // is open. The messages come after it, so links to them still work then.
  out += "<body>\n<h1 id=\"top\">Yarshift review</h1>\n<div id=\"overview\">\n";
  AppendCounts(out, page);
  AppendLists(out, page);
  out += "</div>\n<section id=\"view\" hidden></section>\n";
  AppendEntries(out, keys, entries, !messagesDocument.empty());
  AppendKeys(out, keys);
  for (size_t i = 0; i < page.scripts.size(); ++i) {
    out += "<script type=\"application/json\" id=\"d" + std::to_string(i) + "\">";
    // Already JSON with "<" escaped, so it goes in as it is: entities are not decoded inside a
    // script element, and HTML escaping would spoil the data.
    out += page.scripts[i].data;
    out += "</script>\n";
  }
  // Must come after the view, the keys and the data elements: the code runs as soon as it is read
  // and looks them up at once, also when the page is opened by a link to a script.
  out += kCode;
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace yarshift::batch
