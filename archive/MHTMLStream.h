// The whole archive as one byte stream, as the page saver gets it from the message object,
// and its one way to disk.
#pragma once
#include <string>

#include "common/MemoryStream.h"

class TMHTMLStream : public TMemoryStream {
public:
  // Values of SaveToFile's options.
  static constexpr int saveCreateNotExist = 1;
  static constexpr int saveCreateOverWrite = 2;

  using TMemoryStream::TMemoryStream;

  // Writes the stream to `fileName`. With saveCreateOverWrite an existing file is replaced in
  // one step, only once the new one is complete (a failure leaves it as it was); with
  // saveCreateNotExist an existing file is an error. Raises EStreamError with the reason.
  void SaveToFile(const std::wstring& fileName, int options);
};
