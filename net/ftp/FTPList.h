// Reading an FTP folder listing (the text a LIST command sends over the data connection) into
// entries with name, time, size and kind. Two forms are read: the Unix "ls -l" form, with a
// year or, for recent files, a time of day, and the DOS form
// ("MM-DD-YY  hh:mmAM  <DIR>|size name"). A line in neither form is skipped. Names are 8-bit
// text as the server sent them; blanks inside a name are kept.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"

struct TFTPListRec {
  std::string FileName;
  TDateTime FileTime = 0;  // as the server gives it (UTC for Unix servers)
  int64_t FileSize = -1;   // -1 for a folder
  bool Directory = false;
};

// `now` decides the year of Unix entries that show a time instead of one: the latest year in
// which the date is not more than a day in the future.
std::vector<TFTPListRec> ParseFTPList(const std::string& listing, TDateTime now);

// One line; false when it is in no known form.
bool ParseFTPListLine(const std::string& line, TDateTime now, TFTPListRec& entry);
