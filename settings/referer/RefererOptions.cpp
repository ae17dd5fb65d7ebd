/*
 * Chooses the Referer header for a download URL from five list sections of the settings tree, and
 * copies those sections to and from the options dialog's own tree. GetReferer parses the URL,
 * FindRule picks a rule by the URL's host, and RefererValue turns that rule into the header value.
 */
#include "settings/referer/RefererOptions.h"

#include "common/Exceptions.h"
#include "common/TextCodec.h"
#include "net/uri/URI.h"

const wchar_t* const TRefererOptions::kSections[5] = {
    L"Referer::None", L"Referer::SameAs", L"Referer::Directory", L"Referer::Server", L"Referer::Equal",
};

// The first five values index kSections, so their order must match the array. rrDefault lies past
// its end and stands for "no rule matched".
enum TRefererRule { rrNone, rrSameAs, rrDirectory, rrServer, rrEqual, rrDefault };

TRefererOptions::TRefererOptions(TIniTree& tree) : TSubOptions(tree) {
  for (const wchar_t* name : kSections) tree.MakeListSection(name);
}

// The first rule, in section order and then item order, whose text holds the host.
static TRefererRule FindRule(const TIniTree& tree, const std::wstring& host, std::wstring& ruleText) {
  // A URL without a host, such as "file.zip", falls to the default rule.
  if (host.empty()) return rrDefault;
  for (int rule = rrNone; rule <= rrEqual; ++rule) {
    TIniNode* section = nullptr;
    if (!tree.FindSection(TRefererOptions::kSections[rule], section)) continue;
    for (size_t i = 0; i < section->Count(); ++i) {
      if (section->Item(i)->Name().find(host) == std::wstring::npos) continue;
      ruleText = section->Item(i)->Name();
      return static_cast<TRefererRule>(rule);
    }
  }
  return rrDefault;
}

static std::wstring RefererValue(TRefererRule rule, const std::wstring& ruleText, const std::wstring& url,
                                 const TURI& uri) {
  switch (rule) {
    case rrSameAs: return url;
    case rrDirectory: return UrlFolder(url);
    case rrServer: return uri.Scheme() + L"://" + uri.Host() + L"/";
    case rrEqual: {
      size_t equals = ruleText.find(L'=');
      return equals == std::wstring::npos ? L"" : Trim(ruleText.substr(equals + 1));
    }
    default: return UrlFolder(url) + L"index.html";
  }
}

std::wstring TRefererOptions::GetReferer(const std::wstring& url) const {
  try {
    TURI uri(url);
    std::wstring ruleText;
    TRefererRule rule = FindRule(Tree(), uri.Host(), ruleText);
    // Only a None rule suppresses the header. No match still sends the default, which is the
    // folder plus "index.html".
    if (rule == rrNone) return L"";
    return L"Referer: " + RefererValue(rule, ruleText, url, uri);
  } catch (...) {
    RaiseWrapped(L"TRefererTree.GetReferer");
  }
}

void TRefererOptions::LoadToEditor(TIniTree& editor) const {
  for (const wchar_t* name : kSections) {
    TIniNode* target = editor.MakeListSection(name);
    // Each editor section is emptied first, so loading twice does not duplicate rules.
    target->Clear();
    TIniNode* source = nullptr;
    if (!Tree().FindSection(name, source)) continue;
    for (size_t i = 0; i < source->Count(); ++i) target->AddChild(source->Item(i)->Name());
  }
}

void TRefererOptions::SaveFromEditor(const TIniTree& editor) {
  for (const wchar_t* name : kSections) {
    TIniNode* target = Tree().MakeListSection(name);
    // A section the editor lacks ends up empty in the settings, and empty rule texts are not
    // saved.
    target->Clear();
    TIniNode* source = nullptr;
    if (!editor.FindSection(name, source)) continue;
    for (size_t i = 0; i < source->Count(); ++i)
      if (!source->Item(i)->Name().empty()) target->AddChild(source->Item(i)->Name());
  }
}
