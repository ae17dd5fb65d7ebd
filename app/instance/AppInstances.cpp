/*
 * Keeps the window table and the request text in the shared block through a TCommonMemoryStream,
 * reading and writing every 32-bit field byte by byte in little-endian order. table_ is only a
 * working copy: each method that changes slots first loads the block into it (directly or through
 * LiveCount), edits the copy, then stores every slot back. The text follows the table, so its
 * offset depends on the slot count the constructor settles.
 */
#include "app/instance/AppInstances.h"

#include <algorithm>

#include "app/Texts.h"

// Window handles are 32 bits wide in the block: the system keeps every window handle within
// 32 significant bits, even in 64-bit processes, so the truncation loses nothing.
static uint32_t HandleValue(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }
static HWND WindowOf(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

TAppInstances::TAppInstances(const std::wstring& name, uint32_t slots)
    : stream_(name, kBlockSize), slots_(slots) {
  // An existing block keeps the count its creator wrote, so a second start that asks for 1 still
  // finds the text at the creator's offset.
  if (stream_.Existed()) slots_ = ReadUInt32(4);
  else WriteUInt32(4, slots_);
  table_.assign(slots_, 0);
}

uint32_t TAppInstances::ReadUInt32(int64_t offset) {
  uint8_t bytes[4] = {};
  stream_.SetPosition(offset);
  stream_.ReadBuffer(bytes, 4);
  // The top byte is widened before its shift so it never lands in the sign bit of an int; bytes 01
  // 02 00 00 give 513.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void TAppInstances::WriteUInt32(int64_t offset, uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  stream_.SetPosition(offset);
  stream_.WriteBuffer(bytes, 4);
}

void TAppInstances::LoadTable() {
  for (uint32_t i = 0; i < slots_; ++i) table_[i] = ReadUInt32(8 + 4 * int64_t(i));
}

void TAppInstances::StoreTable() {
  for (uint32_t i = 0; i < slots_; ++i) WriteUInt32(8 + 4 * int64_t(i), table_[i]);
}

HWND TAppInstances::PrimaryWindow() { return WindowOf(ReadUInt32(0)); }

int TAppInstances::LiveCount() {
  LoadTable();
  RECT rect;
  for (uint32_t& slot : table_)
    if (slot != 0 && !GetWindowRect(WindowOf(slot), &rect)) slot = 0;
  StoreTable();
  return static_cast<int>(std::count_if(table_.begin(), table_.end(), [](uint32_t s) { return s != 0; }));
}

bool TAppInstances::RegisterWindow(HWND window) {
  if (LiveCount() == static_cast<int>(slots_)) return false;
  // LiveCount has just loaded and cleaned table_ and found fewer live windows than slots, so a
  // zero slot exists here.
  auto free = std::find(table_.begin(), table_.end(), 0u);
  *free = HandleValue(window);
  WriteUInt32(0, HandleValue(window));
  StoreTable();
  return true;
}

void TAppInstances::UnregisterWindow(HWND window) {
  LoadTable();
  std::replace(table_.begin(), table_.end(), HandleValue(window), 0u);
  if (ReadUInt32(0) == HandleValue(window)) {
    auto next = std::find_if(table_.begin(), table_.end(), [](uint32_t s) { return s != 0; });
    WriteUInt32(0, next == table_.end() ? 0 : *next);
  }
  StoreTable();
}

void TAppInstances::SendText(const std::wstring& text) {
  // Checked before the length is written, so a text that does not fit leaves the block as it was.
  if (TextOffset() + 4 + 2 * static_cast<int64_t>(text.size()) > kBlockSize)
    throw EAccessViolation(app_texts::kSharedMemoryOverrun);
  WriteUInt32(TextOffset(), static_cast<uint32_t>(text.size()));
  for (wchar_t c : text) {
    const uint8_t unit[2] = {uint8_t(c), uint8_t(c >> 8)};
    stream_.WriteBuffer(unit, 2);
  }
  SendMessageW(PrimaryWindow(), kRequestMessage, 1, 0);
}

std::wstring TAppInstances::ReadText() {
  uint32_t length = ReadUInt32(TextOffset());
  std::wstring text;
  uint8_t unit[2];
  for (uint32_t i = 0; i < length && stream_.Read(unit, 2) == 2; ++i)
    text.push_back(static_cast<wchar_t>(unit[0] | unit[1] << 8));
  return text;
}
