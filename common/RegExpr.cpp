#include "common/RegExpr.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <exception>
#include <functional>
#include <regex>

#include "common/Win32Error.h"

namespace {

namespace rc = std::regex_constants;

// --- Stack for the backtracking matcher ------------------------------------------------------
//
// The standard library's matcher recurses once or more per character it consumes, so a 100 KB
// URL against ".*\.jpg" needs about 40 MB of stack, far beyond any thread's default. Measured
// with this compiler: about 200 bytes for every state the matcher passes per character. The
// estimate counts two states per operator of the expression plus two, which is at least twice
// what was measured for loops, groups and alternatives alike.
constexpr size_t kStackPerState = 256;
constexpr size_t kStackBase = 64 * 1024;         // the search's set-up and the library's frames
constexpr size_t kHelperStackMin = 1024 * 1024;  // a helper thread reserves at least this

size_t StackPerChar(const std::wstring& expression) {
  size_t operators = 0;
  for (wchar_t c : expression)
    if (c != 0 && std::wcschr(L"(|*+?{", c)) ++operators;
  return kStackPerState * (2 + 2 * operators);
}

// Room left below the current frame: everything down to the start of this thread's stack
// reservation. Whatever the caller's thread is (a browser's, with its own link-time stack size,
// or ours), this is what a search may use before the guard pages.
size_t FreeStackBytes() {
  volatile char probe = 0;
  MEMORY_BASIC_INFORMATION info{};
  auto here = reinterpret_cast<uintptr_t>(&probe);
  if (!VirtualQuery(const_cast<char*>(&probe), &info, sizeof info)) return 0;
  auto base = reinterpret_cast<uintptr_t>(info.AllocationBase);
  return here > base ? here - base : 0;
}

struct TStackJob {
  const std::function<void()>* work;
  std::exception_ptr error;
};

DWORD WINAPI RunStackJob(void* param) {
  auto* job = static_cast<TStackJob*>(param);
  try {
    (*job->work)();
  } catch (...) {
    job->error = std::current_exception();
  }
  return 0;
}

// Runs `work` where `stackBytes` of stack are free: on the calling thread when it has twice that
// left, otherwise on a helper thread that only reserves the stack (address space is plentiful in
// a 64-bit process; pages are committed only as deep as the recursion really goes). Must not be
// called under the loader lock, as any thread start.
void RunWithStack(size_t stackBytes, const std::function<void()>& work) {
  if (stackBytes <= FreeStackBytes() / 2) {
    work();
    return;
  }
  TStackJob job{&work, nullptr};
  HANDLE thread = CreateThread(nullptr, std::max(stackBytes, kHelperStackMin), RunStackJob, &job,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread)
    throw ERegExpr(L"text too long to search (" + SystemErrorText(GetLastError()) + L")");
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (job.error) std::rethrow_exception(job.error);
}

// --- Leading character loop ------------------------------------------------------------------
//
// An unanchored search tries every start position, and a failed try of an expression that
// starts with a loop over one character class (".*\.jpg", "[a-z]+://", the e-mail pattern) runs
// to the end of that class's run: quadratic, minutes for a 100 KB URL. When such a try fails at
// p, a try at any later position inside the same run fails too (the loop from p can reach every
// place the loop from there reaches, and the rest of the expression sees the same text from
// there on), so the search may jump over the run. This holds only when the loop starts every
// alternative, i.e. the expression has no "|" outside parentheses.

// Length of a bracket class starting at `at`, or 0 when it is one this scan does not follow
// (an empty or negated-empty class, or one with nested "[" such as [[:alpha:]]).
size_t BracketLength(const std::wstring& p, size_t at) {
  size_t i = at + 1;
  if (i < p.size() && p[i] == L'^') ++i;
  if (i < p.size() && p[i] == L']') return 0;
  for (; i < p.size(); ++i) {
    if (p[i] == L'\\') {
      ++i;
    } else if (p[i] == L'[') {
      return 0;
    } else if (p[i] == L']') {
      return i + 1 - at;
    }
  }
  return 0;
}

// Length of the atom at the start of `p` when it matches exactly one character: ".", a class
// escape, an escaped punctuation mark, a bracket class or a plain character; else 0.
size_t LeadingAtomLength(const std::wstring& p) {
  if (p.empty()) return 0;
  wchar_t c = p[0];
  if (c == L'.') return 1;
  if (c == L'[') return BracketLength(p, 0);
  if (c == L'\\') {
    if (p.size() < 2 || p[1] == 0) return 0;
    wchar_t e = p[1];
    if (std::wcschr(L"dDwWsS", e)) return 2;
    bool punctuation = e < 128 && !(e >= L'0' && e <= L'9') && !(e >= L'a' && e <= L'z') &&
                       !(e >= L'A' && e <= L'Z');
    return punctuation ? 2 : 0;
  }
  if (c == 0 || std::wcschr(L"^$*+?()]{}|", c)) return 0;
  return 1;
}

// True only when `p` certainly has no "|" outside parentheses.
bool IsSingleBranch(const std::wstring& p) {
  int depth = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    wchar_t c = p[i];
    if (c == L'\\') {
      ++i;
    } else if (c == L'[') {
      size_t length = BracketLength(p, i);
      if (length == 0) return false;
      i += length - 1;
    } else if (c == L'(') {
      ++depth;
    } else if (c == L')') {
      --depth;
    } else if (c == L'|' && depth <= 0) {
      return false;
    }
  }
  return true;
}

// "C*" for an expression that starts with C* or C+ (greedy or lazy) and has one branch.
std::unique_ptr<std::wregex> LeadingRunOf(const std::wstring& expression, rc::syntax_option_type flags) {
  size_t atom = LeadingAtomLength(expression);
  if (atom == 0 || atom >= expression.size()) return nullptr;
  if (expression[atom] != L'*' && expression[atom] != L'+') return nullptr;
  if (!IsSingleBranch(expression)) return nullptr;
  try {
    return std::make_unique<std::wregex>(expression.substr(0, atom) + L"*", flags);
  } catch (const std::regex_error&) {
    return nullptr;  // the plain search still works, only slower
  }
}

// True when every "(" has its ")", escapes and bracket classes aside.
bool ParenthesesBalance(const std::wstring& p) {
  int depth = 0;
  for (size_t i = 0; i < p.size() && depth >= 0; ++i) {
    if (p[i] == L'\\') {
      ++i;
    } else if (p[i] == L'[') {
      if (size_t length = BracketLength(p, i)) i += length - 1;
    } else if (p[i] == L'(') {
      ++depth;
    } else if (p[i] == L')') {
      --depth;
    }
  }
  return depth == 0;
}

std::wstring CompileErrorText(rc::error_type code, const std::wstring& expression) {
  // The library reports a quantifier with nothing before it ("*.jpg", "a|+") as a parenthesis
  // error; say what the user has to fix instead.
  if (code == rc::error_paren && ParenthesesBalance(expression))
    return L"nothing to repeat before *, +, ? or {";
  switch (code) {
    case rc::error_collate: return L"invalid collating element name";
    case rc::error_ctype: return L"invalid character class name";
    case rc::error_escape: return L"invalid escape sequence or trailing backslash";
    case rc::error_backref: return L"back reference to a group that does not exist";
    case rc::error_brack: return L"missing ] of a character class";
    case rc::error_paren: return L"unmatched parenthesis";
    case rc::error_brace: return L"unmatched brace";
    case rc::error_badbrace: return L"invalid repeat count in braces";
    case rc::error_range: return L"invalid character range";
    case rc::error_space: return L"not enough memory for the expression";
    case rc::error_badrepeat: return L"nothing to repeat before *, +, ? or {";
    case rc::error_complexity: return L"expression too complex";
    case rc::error_stack: return L"expression too complex";
    default: return L"invalid regular expression";
  }
}

rc::match_flag_type FlagsAt(size_t position) {
  // Past the start, "^" must not match and "\b" must see the character before.
  return position > 0 ? rc::match_prev_avail : rc::match_default;
}

}  // namespace

struct TRegExpr::TCompiled {
  std::wregex regex;
  // The expression's leading character loop alone ("C*"), when the search may skip its runs.
  std::unique_ptr<std::wregex> leadingRun;
  size_t stackPerChar = 0;
};

namespace {

// The same leftmost match as a plain search, trying one start per run of the leading loop's
// class (see LeadingRunOf).
bool FindByRuns(const std::wregex& regex, const std::wregex& leadingRun, const std::wstring& input,
                size_t start, std::wsmatch& found) {
  const auto begin = input.cbegin();
  for (size_t p = start; p <= input.size();) {
    if (std::regex_search(begin + p, input.cend(), found, regex, FlagsAt(p) | rc::match_continuous))
      return true;
    std::wsmatch run;
    std::regex_search(begin + p, input.cend(), run, leadingRun, FlagsAt(p) | rc::match_continuous);
    p += static_cast<size_t>(run.length(0)) + 1;
  }
  return false;
}

bool Find(const std::wregex& regex, const std::wregex* leadingRun, const std::wstring& input,
          size_t start, std::wsmatch& found) {
  if (leadingRun) return FindByRuns(regex, *leadingRun, input, start, found);
  return std::regex_search(input.cbegin() + start, input.cend(), found, regex, FlagsAt(start));
}

}  // namespace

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
  auto flags = rc::ECMAScript | (caseSensitive ? rc::syntax_option_type{} : rc::icase);
  auto compiled = std::make_unique<TCompiled>();
  // The library's compiler recurses per nesting level of the expression.
  RunWithStack(kStackBase + expression.size() * 1024, [&] {
    try {
      compiled->regex.assign(expression, flags);
    } catch (const std::regex_error& e) {
      throw ERegExpr(CompileErrorText(e.code(), expression));
    }
    compiled->leadingRun = LeadingRunOf(expression, flags);
  });
  compiled->stackPerChar = StackPerChar(expression);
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
  std::wsmatch found;
  bool matched = false;
  size_t stack = kStackBase + (input_.size() - start) * compiled_->stackPerChar;
  RunWithStack(stack, [&] {
    matched = Find(compiled_->regex, compiled_->leadingRun.get(), input_, start, found);
  });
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
