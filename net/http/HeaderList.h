// Ordered header lines of a request or a response ("Name: value"), with a policy for adding a
// line whose name is already present. Names compare ignoring case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Exceptions.h"

struct TFieldValueRec {
  std::wstring Name;
  std::wstring Value;
};

// What adding a line whose name exists does.
enum THeaderDuplicatePolicy : uint8_t {
  dpAddAnyway = 0,
  dpReplace = 1,
  dpRaise = 2,  // EHeaderList "Duplicate Error: THeaderList.Insert: " + line
  dpDrop = 3,
};

class EHeaderList : public Exception { using Exception::Exception; };

class THeaderList {
public:
  uint8_t DuplicatePolicy = dpAddAnyway;

  // Appends one line.
  void Add(const std::wstring& line);
  // Every non-empty line of `text` split at its first ":" into a trimmed name and value; a line
  // without ":" is ignored; a line starting with a blank or TAB continues the previous record
  // (CR LF and the line are appended to its value).
  void Insert(size_t index, const std::wstring& text);
  void Clear();
  void Assign(const THeaderList& source);
  void SetText(const std::wstring& text);
  // `name` is trimmed and a final ":" dropped; the value of the first record with that name.
  std::wstring GetValue(const std::wstring& name) const;
  // Every record as "Name: value" + CR LF.
  std::wstring GetText() const;

  size_t Count() const { return records_.size(); }
  const TFieldValueRec& Record(size_t index) const { return records_[index]; }
  std::wstring Line(size_t index) const { return records_[index].Name + L": " + records_[index].Value; }
  // Index of the first record named `name` (ignoring case), or Count() when there is none.
  size_t IndexOf(const std::wstring& name) const;

private:
  std::vector<TFieldValueRec> records_;
};
