// One pending intake request: what a command line, a second start or the automation interface
// hands the program. The main window keeps them in its RequestQueue until intake turns each
// into a download item.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Method codes.
enum TRequestMethod : int32_t { rmGet = 0, rmPost = 1, rmBrowserGet = 10, rmBrowserPost = 11, rmGet20 = 20 };

struct TMakeRequestDownloadItem {
  std::wstring location;
  std::wstring fileName;   // full target path, a folder, or empty
  std::wstring headers;    // extra header lines, CR LF separated
  std::string postData;    // 8-bit, in the system code page
  int32_t methodType = rmGet;
  bool client = false;     // the new row gets the focus when it is added
};

// The positional fields (URL, file name, headers, method, unused, POST data), missing ones
// empty. Nothing when the URL starts with "-".
std::optional<TMakeRequestDownloadItem> RequestFromParams(const std::vector<std::wstring>& fields);

// The request text of a second start: every argument followed by CR LF.
std::wstring BuildRequestText(const std::vector<std::wstring>& arguments);
// Its lines again (CR LF ends a line; a last line without one counts too).
std::vector<std::wstring> SplitRequestText(const std::wstring& text);
