// The kinds of transfer-log entries: each type has a name the loggers use ("Request",
// "ChangeState"...), an attribute that decides how its entries nest in an item's log, and the
// colour and font the log pane draws them with. The log manager owns the collection; log entries
// share their type with it, so an entry stays valid even if its manager goes first.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// In this order; the names are shown in the type's display name.
enum TLogAttribute {
  laNormal,
  laFinish,
  laOK,
  laParent,
  laRootParent,
  laSubRootParent,
  laHangerOn,
};

std::wstring LogAttributeName(TLogAttribute attribute);

// Colours as the settings keep them: bytes red, green, blue from low to high; with the high byte
// 0xFF the low byte is a system colour index (COLOR_WINDOW...), resolved when drawing.
using TColor = uint32_t;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 5;      // COLOR_WINDOW
constexpr TColor clWindowText = clSystemColor | 8;  // COLOR_WINDOWTEXT
constexpr TColor clAqua = 0xFFFF00;
// The RGB value (COLORREF) to draw with.
uint32_t ColorToRGB(TColor color);

// An empty name and a size of 0 mean the pane's own font.
struct TLogFont {
  std::wstring Name;
  int Size = 0;
  bool Bold = false;
  bool Italic = false;
  TColor Color = clWindowText;
};

struct TLogTypeItem {
  std::wstring Name;
  TLogAttribute Attribute = laNormal;
  TColor Color = clWindow;  // background of the entry's cells
  TLogFont Font;

  // Name + " (" + attribute name + ")", as type lists show it.
  std::wstring DisplayName() const;
};

// Move-only: the items are shared with the entries made from them, so a copy would not be one.
class TLogTypeItems {
public:
  TLogTypeItems() = default;
  TLogTypeItems(TLogTypeItems&&) = default;
  TLogTypeItems& operator=(TLogTypeItems&&) = default;
  TLogTypeItems(const TLogTypeItems&) = delete;
  TLogTypeItems& operator=(const TLogTypeItems&) = delete;

  TLogTypeItem& Add(const std::wstring& name, TLogAttribute attribute = laNormal, TColor color = clWindow);
  size_t Count() const { return items_.size(); }
  TLogTypeItem& Item(size_t index) const { return *items_[index]; }
  // By name, ignoring case; of equal names the first wins. Null when there is none.
  std::shared_ptr<const TLogTypeItem> Find(const std::wstring& name) const;

private:
  std::vector<std::shared_ptr<TLogTypeItem>> items_;
};

// The main window's seven types: state changes, HTTP requests and responses with their header
// lines and closing OK, and destination moves.
TLogTypeItems MainWindowLogTypes();
