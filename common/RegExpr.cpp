#include "common/RegExpr.h"

#include <windows.h>

#include <array>
#include <stdexcept>
#include <string>

// Header-only and on its own: nothing else of Boost is needed, and there is no library to link.
#define BOOST_REGEX_STANDALONE
// The matcher keeps its backtracking states on the heap in blocks of 4 KB; the default cap of 4 MB
// is spent by a group repeated over some 50,000 characters ("(a|b)*"). 128 MB lets such a loop
// run over a megabyte of text; past it the search ends with the engine's error.
#define BOOST_REGEX_MAX_BLOCKS 32768
#include <boost/regex.hpp>

namespace {

// --- Case folding ----------------------------------------------------------------------------
//
// The engine folds case through its traits class, one UTF-16 unit at a time, for the pattern's
// literals when it compiles them and for the text's characters when it compares. Its standard
// traits fold with the C++ locale, which under this runtime's "C" locale folds ASCII only; a
// locale's own rules would not do either (a Turkish user's "I" would no longer match "i").
// Windows compares names without case by upper-casing both sides with its invariant table (file
// names, CompareStringOrdinal), so the folding here is exactly that table, built once: full-width
// and accented letters, Greek and Cyrillic fold, and a pattern means the same for every user.
// Surrogates fold to themselves; letters outside the basic plane keep their case.
class TUpperCaseTable {
public:
  TUpperCaseTable() {
    for (size_t i = 0; i < table_.size(); ++i) table_[i] = static_cast<wchar_t>(i);
    MapToUpper(0, 0xD7FF);
    MapToUpper(0xE000, 0xFFFF);
  }
  wchar_t operator[](wchar_t c) const { return table_[static_cast<unsigned short>(c)]; }

private:
  void MapToUpper(unsigned first, unsigned last) {
    const int count = static_cast<int>(last - first + 1);
    // Upper-casing maps each unit to exactly one unit, so the table maps in place. A failed call
    // would leave that part unfolded, which the tests against the system's comparison catch.
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &table_[first], count, &table_[first],
                  count, nullptr, nullptr, 0);
  }

  std::array<wchar_t, 0x10000> table_;
};

wchar_t FoldCase(wchar_t c) {
  static const TUpperCaseTable upper;
  return upper[c];
}

// The engine's standard traits (syntax, character classes), with the folding above.
class TFoldingTraits : public boost::cpp_regex_traits<wchar_t> {
public:
  wchar_t translate(wchar_t c) const { return c; }
  wchar_t translate_nocase(wchar_t c) const { return FoldCase(c); }
  wchar_t translate(wchar_t c, bool icase) const { return icase ? FoldCase(c) : c; }
};

using TRegex = boost::basic_regex<wchar_t, TFoldingTraits>;
using TMatch = boost::match_results<std::wstring::const_iterator>;

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The engine's own description of a compile error, with the place in the expression. Its
// what() quotes the expression too, but cut to bytes: the quote is made here from the wide text.
std::wstring CompileErrorText(const boost::regex_error& e, const std::wstring& expression) {
  std::string description = e.what();
  size_t quote = description.find("  The error occurred");
  if (quote != std::string::npos) description.erase(quote);
  std::wstring text = Widen(description);
  std::ptrdiff_t position = e.position();
  if (position >= 0 && static_cast<size_t>(position) <= expression.size()) {
    text += L" At character " + std::to_wstring(position + 1) + L": \"" +
            expression.substr(0, position) + L">>>HERE>>>" + expression.substr(position) + L"\".";
  }
  return text;
}

}  // namespace

struct TRegExpr::TCompiled {
  TRegex regex;
};

TRegExpr::TRegExpr() = default;
TRegExpr::~TRegExpr() = default;
TRegExpr::TRegExpr(TRegExpr&&) noexcept = default;
TRegExpr& TRegExpr::operator=(TRegExpr&&) noexcept = default;

TRegExpr::TRegExpr(const std::wstring& expression, bool caseSensitive) {
  Compile(expression, caseSensitive);
}

void TRegExpr::Compile(const std::wstring& expression, bool caseSensitive) {
  compiled_.reset();
  subs_.clear();
  expression_ = expression;
  caseSensitive_ = caseSensitive;
  // Perl's defaults: "^" and "$" hold at the ends of the text, "." stops at a line end;
  // "(?m)" and "(?s)" turn either on.
  auto flags = boost::regex_constants::perl | boost::regex_constants::no_mod_m |
               boost::regex_constants::no_mod_s |
               (caseSensitive ? boost::regex_constants::normal : boost::regex_constants::icase);
  auto compiled = std::make_unique<TCompiled>();
  // The parser nests at most 400 levels deep and then reports an error, so compiling needs no
  // more stack than any thread has.
  try {
    compiled->regex.assign(expression, flags);
  } catch (const boost::regex_error& e) {
    throw ERegExpr(CompileErrorText(e, expression));
  }
  compiled_ = std::move(compiled);
}

bool TRegExpr::Exec(const std::wstring& input) {
  input_ = input;
  return SearchFrom(0);
}

bool TRegExpr::ExecNext() {
  if (subs_.empty()) return false;
  size_t next = subs_[0].pos + subs_[0].len + (subs_[0].len == 0 ? 1 : 0);
  return SearchFrom(next);
}

bool TRegExpr::SearchFrom(size_t start) {
  if (!compiled_) throw ERegExpr(L"no expression to search with");
  subs_.clear();
  if (start > input_.size()) return false;
  TMatch found;
  bool matched = false;
  // The text before `start` stays visible: "^" and "\A" hold only at the very beginning, and "\b"
  // and lookbehind see the characters before.
  auto flags = start > 0 ? boost::match_prev_avail : boost::match_default;
  // The matcher is not recursive: its backtracking lives on the heap, so the calling thread's
  // stack (a browser's worker, say) is never at risk. What it does bound is the work (about N²
  // steps for a text of N characters, at most 100 million) and that heap (see above); past
  // either it raises, and a search that cannot finish is reported, never taken for "no match".
  try {
    matched = boost::regex_search(input_.cbegin() + start, input_.cend(), found,
                                  compiled_->regex, flags, input_.cbegin());
  } catch (const std::runtime_error& e) {
    throw ERegExpr(L"the search gave up: " + Widen(e.what()));
  }
  if (!matched) return false;
  subs_.resize(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    if (!found[i].matched) continue;
    subs_[i].pos = static_cast<size_t>(found[i].first - input_.cbegin());
    subs_[i].len = static_cast<size_t>(found[i].length());
  }
  return true;
}

size_t TRegExpr::MatchPos(size_t index) const {
  return index < subs_.size() ? subs_[index].pos : npos;
}

size_t TRegExpr::MatchLen(size_t index) const {
  return index < subs_.size() ? subs_[index].len : 0;
}

std::wstring TRegExpr::Match(size_t index) const {
  if (index >= subs_.size() || subs_[index].pos == npos) return std::wstring();
  return input_.substr(subs_[index].pos, subs_[index].len);
}

bool TRegExpr::Matches(const std::wstring& expression, const std::wstring& text,
                       bool caseSensitive) {
  TRegExpr regExpr(expression, caseSensitive);
  return regExpr.Exec(text);
}
