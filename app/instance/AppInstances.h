// The registry of running main windows in the shared block "hQuarrow.appinst", and the request
// text a second start leaves there for the primary window. Layout (32-bit little-endian):
// primary window, slot count N, N slots of window handles (0 = free), the text length L in
// UTF-16 code units, then L code units of text without a terminator.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/instance/CommonMemoryStream.h"

class TAppInstances {
public:
  static constexpr uint32_t kBlockSize = 1000;
  // The message that tells the primary window a request waits in the block.
  static constexpr UINT kRequestMessage = 2024;

  // Opens the block or creates it; a new block gets `slots` as N, an existing one keeps its own.
  // Raises EFCreateError with the block's name when neither works.
  TAppInstances(const std::wstring& name, uint32_t slots);

  // False when every slot holds a live window; else the window takes the first free slot and
  // becomes the primary.
  bool RegisterWindow(HWND window);
  // Frees the window's slot; a primary that leaves hands over to the first remaining slot.
  void UnregisterWindow(HWND window);
  // Frees the slots of windows that no longer exist; the number of remaining ones.
  int LiveCount();
  // Writes the text (EAccessViolation when it does not fit: then nothing is sent), then sends
  // the request message to the primary window and returns once it has been handled.
  void SendText(const std::wstring& text);
  std::wstring ReadText();

  bool Existed() const { return stream_.Existed(); }
  uint32_t Slots() const { return slots_; }
  HWND PrimaryWindow();

private:
  uint32_t ReadUInt32(int64_t offset);
  void WriteUInt32(int64_t offset, uint32_t value);
  void LoadTable();
  void StoreTable();
  int64_t TextOffset() const { return 8 + 4 * static_cast<int64_t>(slots_); }

  TCommonMemoryStream stream_;
  uint32_t slots_;
  std::vector<uint32_t> table_;
};
