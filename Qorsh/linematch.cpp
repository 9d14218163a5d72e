#include "Qorsh/linematch.h"

#include <re2/re2.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "Qorsh/text.h"

namespace qorsh {

namespace {

constexpr size_t npos = std::string_view::npos;

// The start of the line that holds offset at in text, looking back no
// further than from.
size_t lineStart(std::string_view text, size_t from, size_t at) {
  const void* lf = memrchr(text.data() + from, '\n', at - from);
  return lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1 : from;
}

class Substring : public LineMatcher {
 public:
  explicit Substring(std::string_view needle) : needle_(needle) {}

  bool matches(std::string_view line) override {
    return !never() && line.find(needle_) != npos;
  }

  size_t findLine(std::string_view text, size_t from) override {
    if (never() || from >= text.size()) return npos;
    const void* hit = memmem(text.data() + from, text.size() - from, needle_.data(), needle_.size());
    if (!hit) return npos;
    return lineStart(text, from, static_cast<size_t>(static_cast<const char*>(hit) - text.data()));
  }

 private:
  // No line holds the empty text or a line feed.
  bool never() const { return needle_.empty() || needle_.find('\n') != npos; }

  std::string needle_;
};

// Both sides lower-cased, line by line.
class LoweredSubstring : public LineMatcher {
 public:
  explicit LoweredSubstring(std::string_view needle) : needle_(lower(needle)) {}

  bool matches(std::string_view line) override {
    if (needle_.empty()) return false;
    lowered_.clear();
    appendLower(lowered_, line);
    return lowered_.find(needle_) != npos;
  }

 private:
  std::string needle_;
  std::string lowered_;
};

RE2::Options optionsFor(bool latin1) {
  RE2::Options o;
  o.set_log_errors(false);
  o.set_encoding(latin1 ? RE2::Options::EncodingLatin1 : RE2::Options::EncodingUTF8);
  // Room for the automaton of many search strings at once.
  o.set_max_mem(int64_t{64} << 20);
  // Nothing matches a line feed, not even a class such as [^x]: a match
  // found in a run of lines lies inside one line, and ends there rather
  // than at the far end of the run.
  o.set_never_nl(true);
  return o;
}

// One expression made of all the search strings of one encoding, in
// multi-line mode so that "^" and "$" hold at every line of a run.
std::unique_ptr<RE2> combine(const std::vector<FindstrExpr>& exprs, bool latin1) {
  std::string pattern;
  for (const auto& e : exprs) {
    if (e.latin1 != latin1) continue;
    pattern += pattern.empty() ? "(?m)" : "|";
    pattern += "(?:" + e.pattern + ")";
  }
  if (pattern.empty()) return nullptr;
  return std::make_unique<RE2>(pattern, optionsFor(latin1));
}

// The first line of text at or after from in which re finds a match.
size_t findWith(const RE2& re, std::string_view text, size_t from) {
  if (from >= text.size()) return npos;
  re2::StringPiece m;
  if (!re.Match(text, from, text.size(), RE2::UNANCHORED, &m, 1)) return npos;
  size_t at = static_cast<size_t>(m.data() - text.data());
  // "^" may hold after the last line feed, where no line is.
  if (at >= text.size()) return npos;
  return lineStart(text, from, at);
}

// A second thread that takes one job at a time.
class Helper {
 public:
  Helper() = default;
  ~Helper() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // Starts job on the helper thread; false when there is no such thread
  // (the caller then does the job itself).
  bool start(std::function<void()> job) {
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { loop(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    std::lock_guard<std::mutex> lock(mu_);
    job_ = std::move(job);
    cv_.notify_all();
    return true;
  }

  void wait() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return !job_; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return job_ || stop_; });
      if (!job_) return;
      lock.unlock();
      job_();
      lock.lock();
      job_ = nullptr;
      cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::function<void()> job_;
  bool stop_ = false;
  std::thread thread_;
};

// Runs of at least this size are searched in two halves at once.
constexpr size_t kSplitFrom = 64 * 1024;

// Whether every match of the expression begins at the start of a line.
bool anchoredAtLineStart(std::string_view pattern) {
  if (pattern.starts_with("(?i)")) pattern.remove_prefix(4);
  // "^*" repeats the anchor, which may then be left out.
  return pattern.starts_with("^") && !pattern.starts_with("^*");
}

class Regexp : public LineMatcher {
 public:
  explicit Regexp(const std::vector<FindstrExpr>& exprs)
      : utf8_(combine(exprs, false)), latin1_(combine(exprs, true)) {
    anchored_ = !(utf8_ && latin1_);
    for (const auto& e : exprs) anchored_ = anchored_ && anchoredAtLineStart(e.pattern);
    // The helper thread gets an automaton of its own, so the two never
    // wait for each other.
    if (!(utf8_ && latin1_)) helperRe_ = utf8_ ? combine(exprs, false) : combine(exprs, true);
  }

  bool matches(std::string_view line) override {
    return (utf8_ && RE2::PartialMatch(line, *utf8_)) ||
           (latin1_ && RE2::PartialMatch(line, *latin1_));
  }

  // A large run is searched in two halves, split at a line, one of them on
  // the helper thread; the matching lines of both are kept for findLine.
  void prepare(std::string_view text) override {
    prepared_ = {};
    hits_.clear();
    next_ = 0;
    if (!helperRe_ || text.size() < kSplitFrom) return;
    size_t mid = text.find('\n', text.size() / 2) + 1;
    if (mid == 0 || mid >= text.size()) return;
    std::vector<size_t> second;
    bool split = helper_.start([&] { allLines(*helperRe_, text.substr(mid), mid, second); });
    if (!split) return;
    allLines(single(), text.substr(0, mid), 0, hits_);
    helper_.wait();
    hits_.insert(hits_.end(), second.begin(), second.end());
    prepared_ = text;
  }

  size_t findLine(std::string_view text, size_t from) override {
    if (text.data() == prepared_.data() && text.size() == prepared_.size()) {
      while (next_ < hits_.size() && hits_[next_] < from) ++next_;
      return next_ < hits_.size() ? hits_[next_] : npos;
    }
    // Strings of both encodings: line by line.
    if (utf8_ && latin1_) return LineMatcher::findLine(text, from);
    return findFirst(single(), text, from);
  }

 private:
  const RE2& single() const { return utf8_ ? *utf8_ : *latin1_; }

  // The starts (plus base) of every line of part in which re finds a match.
  // The first matching line of text at or after from. Matches that must
  // begin a line are tried at each line's start, which for most lines ends
  // after a byte or two, instead of running the automaton over every byte.
  size_t findFirst(const RE2& re, std::string_view text, size_t from) const {
    if (!anchored_) return findWith(re, text, from);
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (re.Match(text.substr(from, end - from), 0, end - from, RE2::ANCHOR_START, nullptr, 0)) {
        return from;
      }
      from = end + 1;
    }
    return npos;
  }

  void allLines(const RE2& re, std::string_view part, size_t base, std::vector<size_t>& out) const {
    for (size_t from = 0;;) {
      size_t start = findFirst(re, part, from);
      if (start == npos) return;
      out.push_back(base + start);
      from = part.find('\n', start) + 1;
    }
  }

  std::unique_ptr<RE2> utf8_, latin1_;
  bool anchored_ = false;          // every expression begins with "^"
  std::unique_ptr<RE2> helperRe_;  // null: no split search
  Helper helper_;
  std::string_view prepared_;
  std::vector<size_t> hits_;
  size_t next_ = 0;
};

}  // namespace

size_t LineMatcher::findLine(std::string_view text, size_t from) {
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == npos) end = text.size();
    if (matches(text.substr(from, end - from))) return from;
    from = end + 1;
  }
  return npos;
}

uint64_t countLines(std::string_view text) {
  if (text.empty()) return 0;  // an empty view may hold no pointer for memchr
  uint64_t n = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
    ++n;
    p = static_cast<const char*>(lf) + 1;
  }
  return n;
}

std::unique_ptr<LineMatcher> substringMatcher(std::string_view needle, bool ignoreCase) {
  if (ignoreCase) return std::make_unique<LoweredSubstring>(needle);
  return std::make_unique<Substring>(needle);
}

std::unique_ptr<LineMatcher> regexpMatcher(const std::vector<FindstrExpr>& exprs) {
  return std::make_unique<Regexp>(exprs);
}

std::string compileError(const FindstrExpr& expr) {
  RE2 re(expr.pattern, optionsFor(expr.latin1));
  return re.ok() ? std::string() : re.error();
}

}  // namespace qorsh
