/*
 * Searches single lines with RE2 and reports matches as character indexes, although RE2 itself
 * works on UTF-8 bytes. A compiled pattern is shared and constant; a matcher encodes its line once
 * and keeps a table of byte offsets to translate both ways. A successful search leaves the match's
 * groups in the matcher, and the replacement text is built from them, so it must be asked for
 * before the next search. The matcher only refers to the pattern, which must outlive it.
 */
#include "Velmo/regex.h"

#include <re2/re2.h>

#include <algorithm>

#include "Velmo/width.h"

namespace velmo {

LineRegex::LineRegex(std::unique_ptr<re2::RE2> re) : re_(std::move(re)) {}
// Defined here because deleting the RE2 object needs its full type, which the header only
// declares.
LineRegex::~LineRegex() = default;

harbex::Result<std::shared_ptr<const LineRegex>> LineRegex::compile(std::string_view pattern,
                                                                    bool matchCase) {
  re2::RE2::Options o;
  o.set_case_sensitive(matchCase);
  o.set_log_errors(false);
  auto re = std::make_unique<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), o);
  if (!re->ok()) return harbex::makeError(re->error());
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<const LineRegex>(new LineRegex(std::move(re)));
}

std::optional<std::string> LineRegex::checkReplacement(std::string_view to) const {
  std::string why;
  if (re_->CheckRewriteString(re2::StringPiece(to.data(), to.size()), &why)) return std::nullopt;
  return why;
}

LineMatcher::LineMatcher(const LineRegex& re, LineView line, bool wholeWord)
    : re_(re), line_(line), wholeWord_(wholeWord) {
  // One entry more than there are characters, so the end has an offset too: "aé" gives 0, 1, 3.
  at_.reserve(line.size() + 1);
  for (size_t i = 0; i < line.size(); ++i) {
    at_.push_back(text_.size());
    appendUtf8(text_, line[i]);
  }
  at_.push_back(text_.size());
  groups_.resize(static_cast<size_t>(re.re().NumberOfCapturingGroups()) + 1);
}

size_t LineMatcher::indexOf(size_t byte) const {
  return static_cast<size_t>(std::lower_bound(at_.begin(), at_.end(), byte) - at_.begin());
}

bool LineMatcher::wordsApart(const Span& s) const {
  if (!wholeWord_) return true;
  size_t end = s.start + s.len;
  return !(s.start > 0 && wordCharAt(line_, s.start - 1)) &&
         !(end < line_.size() && wordCharAt(line_, end));
}

std::optional<Span> LineMatcher::first(size_t from, size_t to, bool allowEmpty, size_t noEmptyAt) {
  // A start equal to the line's size is allowed, for an empty match at the end.
  to = std::min(to, line_.size() + 1);
  re2::StringPiece text(text_);
  std::vector<re2::StringPiece> m(groups_.size());
  for (size_t pos = from; pos < to;) {
    // The whole text is passed with a start offset, not cut at pos, so that ^ and \b still see
    // what comes before.
    if (!re_.re().Match(text, at_[pos], text_.size(), re2::RE2::UNANCHORED, m.data(),
                        static_cast<int>(m.size()))) {
      return std::nullopt;
    }
    size_t b = static_cast<size_t>(m[0].data() - text_.data());
    Span s{indexOf(b), 0};
    if (s.start >= to) return std::nullopt;
    s.len = indexOf(b + m[0].size()) - s.start;
    bool emptyOk = allowEmpty && s.start != noEmptyAt;
    if ((s.len > 0 || emptyOk) && wordsApart(s)) {
      for (size_t k = 0; k < m.size(); ++k) groups_[k] = std::string_view(m[k].data(), m[k].size());
      return s;
    }
    // A refused match moves the search on by one character: x* in "--xx" is empty at 0 and 1, then
    // matches two characters at 2.
    pos = s.start + 1;
  }
  return std::nullopt;
}

std::optional<Span> LineMatcher::last(size_t from, size_t to) {
  std::optional<Span> found;
  std::vector<std::string_view> groups;
  for (size_t pos = from; pos <= to;) {
    auto s = first(pos, to + 1);
    if (!s) break;
    found = s;
    groups = groups_;
    // Going on from one past the start, not from the match's end, also finds matches that overlap
    // the previous one.
    pos = s->start + 1;
  }
  if (found) groups_ = groups;
  return found;
}

std::u32string LineMatcher::replacement(std::string_view to) const {
  std::vector<re2::StringPiece> m;
  for (std::string_view g : groups_) m.emplace_back(g.data(), g.size());
  std::string out;
  if (!re_.re().Rewrite(&out, re2::StringPiece(to.data(), to.size()), m.data(),
                        static_cast<int>(m.size()))) {
    // If RE2 can't apply the replacement, the text is used literally.
    out.assign(to);
  }
  std::u32string r;
  for (size_t i = 0; i < out.size();) {
    char32_t c = nextUtf8(out, i);
    r += c == kNotUtf8 ? U'\uFFFD' : c;
  }
  return r;
}

}  // namespace velmo
