// The program's regular-expression engine: ECMAScript syntax (close to Perl), case-insensitive by
// default, unanchored search over wide text. The URL model, the destination rules, the URL intake
// and the browser plug-in's exclusion list all search through it, the last one inside a browser's
// process, so matching never relies on the calling thread's stack: a long text is matched on a
// helper thread whose stack is sized for it.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"

// A pattern the engine rejects (the message says why), or a text the engine cannot take.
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

  // Searches `input` anywhere for the expression; the match is then available below.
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
