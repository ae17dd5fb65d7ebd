// The program's regular-expression engine: Perl syntax, case-insensitive by default (folding case
// as Windows compares names: full-width and accented letters too), unanchored search over wide
// text. The URL model, the destination rules, the URL intake and the browser plug-in's exclusion
// list all search through it, the last one inside a browser's process: the matcher keeps its
// backtracking on the heap, never deep on the calling thread's stack, and a search that exceeds
// the engine's bounds on work or memory raises ERegExpr instead of hanging or crashing.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"

// A pattern the engine rejects (the engine's message says why and where), or a search the engine
// gave up on.
class ERegExpr : public Exception { using Exception::Exception; };

class TRegExpr {
public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  TRegExpr();
  explicit TRegExpr(const std::wstring& expression, bool caseSensitive = false);
  ~TRegExpr();
  TRegExpr(TRegExpr&&) noexcept;
  TRegExpr& operator=(TRegExpr&&) noexcept;

  // Replaces the expression; raises ERegExpr with a readable reason when it does not compile
  // (the previous expression is then gone too).
  void Compile(const std::wstring& expression, bool caseSensitive = false);
  const std::wstring& Expression() const { return expression_; }
  bool CaseSensitive() const { return caseSensitive_; }

  // Searches `input` anywhere for the expression; the match is then available below. Raises
  // ERegExpr when the search exceeds the engine's bounds (a pattern that backtracks without end).
  bool Exec(const std::wstring& input);
  // Searches the same input again from the end of the last match (one character further when
  // that match was empty, so an expression that matches the empty text cannot stall).
  bool ExecNext();

  // After a successful search: index 0 is the whole match, 1.. the parenthesised groups.
  // A group that took no part in the match has position npos and empty text.
  size_t SubExprCount() const { return subs_.empty() ? 0 : subs_.size() - 1; }
  size_t MatchPos(size_t index = 0) const;
  size_t MatchLen(size_t index = 0) const;
  std::wstring Match(size_t index = 0) const;

  // True when `expression` matches anywhere in `text`.
  static bool Matches(const std::wstring& expression, const std::wstring& text,
                      bool caseSensitive = false);

private:
  struct TSubMatch {
    size_t pos = npos;
    size_t len = 0;
  };

  struct TCompiled;  // the library's compiled forms of the expression

  bool SearchFrom(size_t start);

  std::wstring expression_;
  bool caseSensitive_ = false;
  std::unique_ptr<TCompiled> compiled_;
  std::wstring input_;
  std::vector<TSubMatch> subs_;
};
