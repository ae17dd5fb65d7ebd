// The URL model: splits a URL into scheme, user information, host, port, path, query and
// fragment, lets single parts change, composes the text again and resolves a relative reference
// against a base URL. The rules are deliberately simpler than the RFC, and the callers depend on
// exactly them: thread choice and per-host limits take scheme and host, redirects are resolved
// here, FTP takes host, port, user and password, cookies match host and path, the HTTP engine
// builds its requests from it. UrlFolder and UrlFileName cut plain URL texts for the intake and
// the file naming.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The folder names of a URL path, in order. Remembers that it changed, so the model knows its
// cached text is stale whoever touched the list.
class TURISegments {
public:
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::wstring& operator[](size_t index) const { return items_[index]; }
  const std::vector<std::wstring>& Items() const { return items_; }

  void Add(const std::wstring& segment);
  void Set(size_t index, const std::wstring& segment);
  void Delete(size_t index);
  void DeleteLast();
  void Clear();

private:
  friend class TURI;
  std::vector<std::wstring> items_;
  bool changed_ = false;
};

class TURI {
public:
  // Bits of Flags: which optional parts the composed text contains.
  static constexpr uint8_t flagUserInfo = 1;
  static constexpr uint8_t flagFragment = 2;
  static constexpr uint8_t flagPort = 4;
  static constexpr uint8_t flagOmitDefaultPort = 8;  // only together with flagPort
  static constexpr uint8_t flagsAll = 15;
  static constexpr uint8_t flagsNoFragment = 13;

  // Part numbers of GetPart and SetPart.
  enum TPart : int {
    partDocument = 0,
    partFragment = 1,
    partHost = 2,
    partPassword = 3,
    partPort = 4,
    partScheme = 5,
    partQuery = 6,
    partUser = 7,
  };

  TURI();
  explicit TURI(const std::wstring& text);

  void Clear();
  void Parse(const std::wstring& text);
  void Resolve(const std::wstring& base, const std::wstring& reference);

  std::wstring GetPart(int part) const;
  void SetPart(int part, const std::wstring& value);  // other numbers are ignored

  const std::wstring& Document() const { return document_; }
  const std::wstring& Fragment() const { return fragment_; }
  const std::wstring& Host() const { return host_; }  // an IPv6 literal without its brackets
  const std::wstring& Password() const { return password_; }
  const std::wstring& Port() const { return port_; }
  const std::wstring& Scheme() const { return scheme_; }  // always lower case
  const std::wstring& Query() const { return query_; }
  const std::wstring& User() const { return user_; }
  void SetDocument(const std::wstring& value) { SetPart(partDocument, value); }
  void SetFragment(const std::wstring& value) { SetPart(partFragment, value); }
  void SetHost(const std::wstring& value) { SetPart(partHost, value); }
  void SetPassword(const std::wstring& value) { SetPart(partPassword, value); }
  void SetPort(const std::wstring& value) { SetPart(partPort, value); }
  void SetScheme(const std::wstring& value) { SetPart(partScheme, value); }
  void SetQuery(const std::wstring& value) { SetPart(partQuery, value); }
  void SetUser(const std::wstring& value) { SetPart(partUser, value); }

  TURISegments& Segments() { return segments_; }
  const TURISegments& Segments() const { return segments_; }

  uint8_t Flags() const { return flags_; }
  void SetFlags(uint8_t flags);  // the cached text follows the new flags
  bool Modified() const { return modified_ || segments_.changed_; }

  // The URL text, composed again only when something changed since the last time.
  const std::wstring& GetText();
  // The text composed with `flags` in place of Flags; Flags and the cached text stay as they are.
  std::wstring GetTextWithFlags(uint8_t flags);
  // "/" + every segment followed by "/" + Document.
  std::wstring GetPath() const;

  // True when the text contains something shaped like an e-mail address anywhere.
  static bool IsEmailAddress(const std::wstring& text);

private:
  std::wstring* PartField(int part);
  const std::wstring* PartField(int part) const;
  void ParseAuthority(const std::wstring& authority);
  void ParseBracketedHost(const std::wstring& hostAndPort);
  static std::wstring HostForText(const std::wstring& host);
  void ParsePathElement(const std::wstring& element);
  std::wstring Compose(uint8_t flags) const;
  bool OmitsPort(uint8_t flags) const;

  std::wstring fragment_;
  std::wstring host_;
  bool modified_ = false;
  uint8_t flags_ = flagsAll;
  std::wstring password_;
  TURISegments segments_;
  std::wstring port_;
  std::wstring scheme_;
  std::wstring query_;
  std::wstring text_;
  std::wstring user_;
  std::wstring document_;
};

// The text up to and including the last "/" of `url`; empty when it has none.
std::wstring UrlFolder(const std::wstring& url);
// The text after the last "/" (all of `url` without one), cut before the last "?" in it.
std::wstring UrlFileName(const std::wstring& url);
