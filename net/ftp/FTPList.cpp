#include "net/ftp/FTPList.h"

#include <cstring>

namespace {

struct TField {
  size_t begin;
  size_t end;
};

// The blank-separated fields of a line with their places, so that a name can be taken as the
// rest of the line, its own blanks included.
std::vector<TField> Fields(const std::string& line) {
  std::vector<TField> fields;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) break;
    size_t begin = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    fields.push_back({begin, at});
  }
  return fields;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of at most `maxDigits` digits filling the whole text.
bool ReadNumber(const std::string& text, size_t maxDigits, int64_t& value) {
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool ReadInt(const std::string& text, size_t maxDigits, int& value) {
  int64_t wide = 0;
  if (!ReadNumber(text, maxDigits, wide)) return false;
  value = static_cast<int>(wide);
  return true;
}

int MonthNumber(const std::string& name) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() != 3) return 0;
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (int i = 0; i < 12; ++i)
    if (lower == kMonths[i]) return i + 1;
  return 0;
}

// "hh:mm" with one or two digits for the hour.
bool ReadClock(const std::string& text, int& hour, int& minute) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  return ReadInt(text.substr(0, colon), 2, hour) && ReadInt(text.substr(colon + 1), 2, minute) &&
         hour < 24 && minute < 60;
}

std::string RestOfLine(const std::string& line, const TField& from) {
  return line.substr(from.begin);
}

// "-rw-r--r--  1 owner group  1234 Mar  5 12:30 name" or "... Mar  5  2019 name"; owner and
// group may be missing, so the date is found by its month name after a size.
bool ParseUnix(const std::string& line, const std::vector<TField>& fields, TDateTime now,
               TFTPListRec& entry) {
  if (fields.size() < 6) return false;
  const std::string kind = line.substr(fields[0].begin, fields[0].end - fields[0].begin);
  if (kind.size() < 10 || std::strchr("-dlbcps", kind[0]) == nullptr) return false;
  auto text = [&](size_t i) { return line.substr(fields[i].begin, fields[i].end - fields[i].begin); };
  // Month, day, year or time, then at least one field of the name.
  for (size_t m = 2; m + 3 < fields.size(); ++m) {
    int month = MonthNumber(text(m));
    int64_t size = 0;
    int day = 0;
    if (month == 0 || !ReadNumber(text(m - 1), 18, size) || !ReadInt(text(m + 1), 2, day)) continue;
    int year = 0, hour = 0, minute = 0;
    std::string yearOrTime = text(m + 2);
    if (ReadClock(yearOrTime, hour, minute)) {
      TDateTimeParts today = DecodeDateTime(now);
      year = today.year;
      TDateTime guess = 0;
      if (TryEncodeDateTime(year, month, day, hour, minute, 0, 0, guess) && guess > now + 1) --year;
    } else if (!ReadInt(yearOrTime, 4, year) || year < 1900) {
      continue;
    }
    TDateTime time = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, 0, 0, time)) return false;
    std::string name = RestOfLine(line, fields[m + 3]);
    if (kind[0] == 'l') {
      size_t arrow = name.find(" -> ");
      if (arrow != std::string::npos) name.erase(arrow);
    }
    if (name.empty()) return false;
    entry.FileName = name;
    entry.FileTime = time;
    entry.Directory = kind[0] == 'd';
    entry.FileSize = entry.Directory ? -1 : size;
    return true;
  }
  return false;
}

// "MM-DD-YY  hh:mmAM  <DIR>  name" or "... 1234 name"; a four-digit year is read too.
bool ParseDos(const std::string& line, const std::vector<TField>& fields, TFTPListRec& entry) {
  if (fields.size() < 4) return false;
  auto text = [&](size_t i) { return line.substr(fields[i].begin, fields[i].end - fields[i].begin); };
  std::string date = text(0);
  if (date.size() < 8 || date[2] != '-' || date[5] != '-') return false;
  int month = 0, day = 0, year = 0;
  if (!ReadInt(date.substr(0, 2), 2, month) || !ReadInt(date.substr(3, 2), 2, day) ||
      !ReadInt(date.substr(6), 4, year))
    return false;
  if (date.size() == 8) year += year < 70 ? 2000 : 1900;
  std::string clock = text(1);
  if (clock.size() < 6) return false;
  std::string marker = clock.substr(clock.size() - 2);
  bool pm = marker == "PM" || marker == "pm";
  if (!pm && marker != "AM" && marker != "am") return false;
  int hour = 0, minute = 0;
  if (!ReadClock(clock.substr(0, clock.size() - 2), hour, minute) || hour < 1 || hour > 12)
    return false;
  hour = hour % 12 + (pm ? 12 : 0);
  std::string sizeField = text(2);
  bool directory = sizeField == "<DIR>";
  int64_t size = -1;
  if (!directory) {
    std::string digits;
    for (char c : sizeField)
      if (c != ',') digits += c;
    if (!ReadNumber(digits, 18, size)) return false;
  }
  TDateTime time = 0;
  if (!TryEncodeDateTime(year, month, day, hour, minute, 0, 0, time)) return false;
  entry.FileName = RestOfLine(line, fields[3]);
  entry.FileTime = time;
  entry.Directory = directory;
  entry.FileSize = size;
  return true;
}

}  // namespace

bool ParseFTPListLine(const std::string& line, TDateTime now, TFTPListRec& entry) {
  std::string trimmed = line;
  if (!trimmed.empty() && trimmed.back() == '\r') trimmed.pop_back();
  std::vector<TField> fields = Fields(trimmed);
  if (fields.empty()) return false;
  return IsDigit(trimmed[fields[0].begin]) ? ParseDos(trimmed, fields, entry)
                                           : ParseUnix(trimmed, fields, now, entry);
}

std::vector<TFTPListRec> ParseFTPList(const std::string& listing, TDateTime now) {
  std::vector<TFTPListRec> entries;
  size_t begin = 0;
  while (begin < listing.size()) {
    size_t end = listing.find('\n', begin);
    if (end == std::string::npos) end = listing.size();
    TFTPListRec entry;
    if (ParseFTPListLine(listing.substr(begin, end - begin), now, entry))
      entries.push_back(std::move(entry));
    begin = end + 1;
  }
  return entries;
}
