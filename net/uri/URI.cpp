#include "net/uri/URI.h"

#include <cwchar>
#include <string>
#include <string_view>

#include "common/RegExpr.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"

namespace {

const wchar_t kEmailPattern[] = L"[_a-zA-Z\\d\\-\\.]+@[_a-zA-Z\\d\\-]+(\\.[_a-zA-Z\\d\\-]+)+";

// An optional sign and decimal digits that fit a 32-bit integer, as a stored number must be.
bool IsInteger(const std::wstring& text) {
  size_t i = (!text.empty() && (text[0] == L'+' || text[0] == L'-')) ? 1 : 0;
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    value = value * 10 + (text[i] - L'0');
    if (value > 2147483648LL) return false;
  }
  return value < 2147483648LL || text[0] == L'-';
}

bool IsDefaultPort(const std::wstring& scheme, const std::wstring& port) {
  return (scheme == L"http" && port == L"80") || (scheme == L"ftp" && port == L"21") ||
         (scheme == L"https" && port == L"443");
}

bool IsAsciiHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Hexadecimal groups, colons and a dotted IPv4 tail, with an optional zone after "%"
// ("fe80::1%25eth0" as written in a URL). Whether the groups add up is for the resolver to say.
bool IsIPv6Literal(const std::wstring& text) {
  const size_t zone = text.find(L'%');
  const std::wstring address = text.substr(0, zone);
  if (address.find(L':') == std::wstring::npos) return false;
  for (wchar_t c : address)
    if (!IsAsciiHexDigit(c) && c != L':' && c != L'.') return false;
  if (zone == std::wstring::npos) return true;
  const std::wstring name = text.substr(zone + 1);
  if (name.empty()) return false;
  for (wchar_t c : name)
    if (!IsAsciiHexDigit(c) && !(c >= L'g' && c <= L'z') && !(c >= L'G' && c <= L'Z') && !wcschr(L"%-._~", c))
      return false;
  return true;
}

}  // namespace

// --- TURISegments ------------------------------------------------------------------------------

void TURISegments::Add(const std::wstring& segment) {
  items_.push_back(segment);
  changed_ = true;
}

void TURISegments::Set(size_t index, const std::wstring& segment) {
  if (index >= items_.size() || items_[index] == segment) return;
  items_[index] = segment;
  changed_ = true;
}

void TURISegments::Delete(size_t index) {
  if (index >= items_.size()) return;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  changed_ = true;
}

void TURISegments::DeleteLast() {
  if (!items_.empty()) Delete(items_.size() - 1);
}

void TURISegments::Clear() {
  if (items_.empty()) return;
  items_.clear();
  changed_ = true;
}

// --- TURI --------------------------------------------------------------------------------------

TURI::TURI() = default;

TURI::TURI(const std::wstring& text) { Parse(text); }

void TURI::Clear() {
  for (int part = partDocument; part <= partUser; ++part) PartField(part)->clear();
  segments_.items_.clear();
  segments_.changed_ = false;
  text_.clear();
  modified_ = false;
  flags_ = flagsAll;
}

std::wstring* TURI::PartField(int part) {
  return const_cast<std::wstring*>(static_cast<const TURI*>(this)->PartField(part));
}

const std::wstring* TURI::PartField(int part) const {
  switch (part) {
    case partDocument: return &document_;
    case partFragment: return &fragment_;
    case partHost: return &host_;
    case partPassword: return &password_;
    case partPort: return &port_;
    case partScheme: return &scheme_;
    case partQuery: return &query_;
    case partUser: return &user_;
    default: return nullptr;
  }
}

std::wstring TURI::GetPart(int part) const {
  const std::wstring* field = PartField(part);
  return field ? *field : std::wstring();
}

void TURI::SetPart(int part, const std::wstring& value) {
  std::wstring* field = PartField(part);
  if (!field) return;
  std::wstring stored = part == partScheme ? LowerCase(value) : value;
  if (*field == stored) return;
  *field = std::move(stored);
  modified_ = true;
}

void TURI::SetFlags(uint8_t flags) {
  if (flags_ == flags) return;
  flags_ = flags;
  modified_ = true;
}

// The query takes precedence over the fragment: a "#" after the first "?" belongs to the query.
void TURI::Parse(const std::wstring& text) {
  Clear();
  modified_ = true;

  std::wstring address = text;
  size_t split = text.find(L'?');
  std::wstring* tail = &query_;
  if (split == std::wstring::npos) {
    split = text.find(L'#');
    tail = &fragment_;
  }
  if (split != std::wstring::npos) {
    address = Trim(text.substr(0, split));
    *tail = Trim(text.substr(split + 1));
  }

  std::wstring rest = address;
  size_t schemeEnd = address.find(L"://");
  if (schemeEnd != std::wstring::npos) {
    SetPart(partScheme, address.substr(0, schemeEnd));
    rest = address.substr(schemeEnd + 3);
  }

  bool authority = true;
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(L'/', start);
    if (end == std::wstring::npos) end = rest.size();
    if (end > start) {
      std::wstring element = rest.substr(start, end - start);
      if (authority) {
        ParseAuthority(element);
        authority = false;
      } else {
        ParsePathElement(element);
      }
    }
    start = end + 1;
  }

  if (!segments_.Empty() && (address.empty() || address.back() != L'/')) {
    document_ = segments_.items_.back();
    segments_.items_.pop_back();
  }
  segments_.changed_ = false;  // Modified already says it all
}

void TURI::ParseAuthority(const std::wstring& authority) {
  std::wstring hostAndPort = authority;
  size_t at = authority.find(L'@');
  if (at != std::wstring::npos) {
    std::wstring userInfo = authority.substr(0, at);
    size_t colon = userInfo.find(L':');
    user_ = userInfo.substr(0, colon);
    if (colon != std::wstring::npos) password_ = userInfo.substr(colon + 1);
    hostAndPort = authority.substr(at + 1);
  }
  if (!hostAndPort.empty() && hostAndPort[0] == L'[') {
    ParseBracketedHost(hostAndPort);
    return;
  }
  size_t colon = hostAndPort.find(L':');
  host_ = hostAndPort.substr(0, colon);
  if (colon != std::wstring::npos) port_ = hostAndPort.substr(colon + 1);
  if (!IsInteger(port_)) port_.clear();
}

// An IPv6 literal stands in brackets, so that its colons are not taken for the port's: the host
// is what stands between them, "[::1]:8080" is host ::1 with port 8080. A broken form ("[::1",
// "[::1]x", "[host]") is kept whole as the host: no name resolves to it, so a request fails
// there instead of going to some other host the text might be cut into.
void TURI::ParseBracketedHost(const std::wstring& hostAndPort) {
  const size_t close = hostAndPort.find(L']');
  const bool closed = close != std::wstring::npos;
  const std::wstring literal = closed ? hostAndPort.substr(1, close - 1) : std::wstring();
  const std::wstring after = closed ? hostAndPort.substr(close + 1) : std::wstring();
  if (!IsIPv6Literal(literal) || (!after.empty() && after[0] != L':')) {
    host_ = hostAndPort;
    return;
  }
  host_ = literal;
  if (!after.empty()) port_ = after.substr(1);
  if (!IsInteger(port_)) port_.clear();
}

// "." stays where it is; ".." climbs one folder, and with no folder left to climb it stays as a
// folder name of its own.
void TURI::ParsePathElement(const std::wstring& element) {
  if (element == L".") return;
  if (element == L".." && !segments_.Empty()) {
    segments_.items_.pop_back();
    return;
  }
  segments_.items_.push_back(element);
}

const std::wstring& TURI::GetText() {
  if (Modified()) {
    text_ = Compose(flags_);
    modified_ = false;
    segments_.changed_ = false;
  }
  return text_;
}

std::wstring TURI::GetTextWithFlags(uint8_t flags) {
  if (flags == flags_) return GetText();
  return Compose(flags);
}

// An IPv6 literal goes back into its brackets, so that the port stays apart from it.
std::wstring TURI::HostForText(const std::wstring& host) {
  if (host.find(L':') == std::wstring::npos || (!host.empty() && host[0] == L'[')) return host;
  return L"[" + host + L"]";
}

bool TURI::OmitsPort(uint8_t flags) const {
  if (port_.empty() || !(flags & flagPort)) return true;
  return (flags & flagOmitDefaultPort) && IsDefaultPort(scheme_, port_);
}

// A URL without a scheme composes to its authority only: it names a host, not a document.
std::wstring TURI::Compose(uint8_t flags) const {
  std::wstring text;
  if (!scheme_.empty()) text += scheme_ + L"://";
  if (!user_.empty() && (flags & flagUserInfo)) {
    text += user_;
    if (!password_.empty()) text += L":" + password_;
    text += L"@";
  }
  text += HostForText(host_);
  if (!OmitsPort(flags)) text += L":" + port_;
  if (!scheme_.empty()) text += GetPath();
  if (!fragment_.empty() && (flags & flagFragment)) {
    text += L"#" + fragment_;
  } else if (!query_.empty()) {
    text += L"?" + query_;
  }
  return text;
}

std::wstring TURI::GetPath() const {
  std::wstring path = L"/";
  for (const auto& segment : segments_.items_) path += segment + L"/";
  return path + document_;
}

bool TURI::IsEmailAddress(const std::wstring& text) {
  // Without an "@" the pattern cannot match; most references have none, and this spares the
  // engine a long text.
  if (text.find(L'@') == std::wstring::npos) return false;
  return TRegExpr::Matches(kEmailPattern, text);
}

// A reference with a colon anywhere counts as absolute, even "page?t=12:00"; only plain relative
// paths are joined to the base.
void TURI::Resolve(const std::wstring& base, const std::wstring& reference) {
  if (reference.find(L':') != std::wstring::npos || IsEmailAddress(reference)) {
    Parse(reference);
    return;
  }
  if (reference.empty()) {
    Parse(base);
    return;
  }
  Parse(base);
  SetPart(partQuery, L"");
  SetPart(partFragment, L"");
  SetPart(partDocument, L"");
  std::wstring relative = Trim(reference);

  size_t at = 0;
  for (;;) {
    if (StartsWith(std::wstring_view(relative).substr(at), L"../")) {
      at += 3;
      segments_.DeleteLast();
    } else if (StartsWith(std::wstring_view(relative).substr(at), L"./")) {
      at += 2;
    } else {
      break;
    }
  }
  if (StartsWith(std::wstring_view(relative).substr(at), L"/")) segments_.Clear();
  Parse(GetText() + relative.substr(at));
}

// --- Plain URL texts ---------------------------------------------------------------------------

std::wstring UrlFolder(const std::wstring& url) {
  size_t slash = url.rfind(L'/');
  return slash == std::wstring::npos ? std::wstring() : url.substr(0, slash + 1);
}

std::wstring UrlFileName(const std::wstring& url) {
  size_t slash = url.rfind(L'/');
  std::wstring name = slash == std::wstring::npos ? url : url.substr(slash + 1);
  size_t question = name.rfind(L'?');
  return question == std::wstring::npos ? name : name.substr(0, question);
}
