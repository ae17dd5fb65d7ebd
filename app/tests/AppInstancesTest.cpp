// The shared block read back byte by byte through a mapping of its own, as another program sees it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "app/instance/AppInstances.h"

namespace {

// Unique by process id and call count; the third call in process 40 ends in .40.3, so tests never
// open each other's block.
std::wstring UniqueBlockName() {
  static int counter = 0;
  return L"QuarrowTest.appinst." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++counter);
}

class TRawBlock {
public:
  // Opens an existing mapping read-only; if that fails, the view is left null.
  explicit TRawBlock(const std::wstring& name)
      : mapping_(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str())),
        view_(mapping_ ? MapViewOfFile(mapping_.Get(), FILE_MAP_READ, 0, 0, 0) : nullptr) {}
  uint32_t UInt32(size_t offset) const {
    uint32_t value;
    // memcpy reads four bytes at any offset without needing an aligned load.
    std::memcpy(&value, static_cast<const uint8_t*>(view_.Get()) + offset, 4);
    return value;
  }
  std::wstring Text(size_t offset, size_t units) const {
    // units counts wchar_t values from a byte offset, so Text(16, 20) reads 40 bytes.
    return std::wstring(reinterpret_cast<const wchar_t*>(static_cast<const uint8_t*>(view_.Get()) + offset), units);
  }

private:
  UniqueHandle mapping_;
  UniqueMapView view_;
};

// A window that reads the request text when message 2024 arrives, through its own view.
struct TReceiver {
  explicit TReceiver(const std::wstring& block) : instances(block, 1) {
    window.Reset(CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    // The object pointer is stored before the procedure is swapped, so Proc can find it for the
    // first message that arrives.
    SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TReceiver*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (m == TAppInstances::kRequestMessage) {
      self->received.push_back(self->instances.ReadText());
      return 0;
    }
    // Every other message goes to the STATIC class's original procedure.
    return CallWindowProcW(self->previous, w, m, wp, lp);
  }
  TAppInstances instances;
  UniqueWindow window;
  WNDPROC previous = nullptr;
  std::vector<std::wstring> received;
};

}  // namespace

TEST(AppInstances, NewBlockHoldsPrimarySlotLengthAndTextAtTheirOffsets) {
  std::wstring name = UniqueBlockName();
  TReceiver receiver(name);
  EXPECT_FALSE(receiver.instances.Existed());
  ASSERT_TRUE(receiver.instances.RegisterWindow(receiver.window.Get()));

  // Asks for 5 slots but opens the block the receiver already made.
  TAppInstances sender(name, 5);
  EXPECT_TRUE(sender.Existed());
  EXPECT_EQ(1u, sender.Slots());  // N comes from the block, not from the opener
  sender.SendText(L"http://127.0.0.1/x\r\n");

  TRawBlock raw(name);
  // The block holds handles as 32-bit values, so the handle is compared truncated.
  uint32_t window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(receiver.window.Get()));
  // Offset 0 holds the primary window, 4 the slot count, 8 the single slot, 12 the text length in
  // UTF-16 units, and 16 the text itself.
  EXPECT_EQ(window, raw.UInt32(0));
  EXPECT_EQ(1u, raw.UInt32(4));
  EXPECT_EQ(window, raw.UInt32(8));
  // 18 characters of URL plus CR LF make 20 units.
  EXPECT_EQ(20u, raw.UInt32(12));
  EXPECT_EQ(L"http://127.0.0.1/x\r\n", raw.Text(16, 20));
  ASSERT_EQ(1u, receiver.received.size());
  EXPECT_EQ(L"http://127.0.0.1/x\r\n", receiver.received[0]);
}

TEST(AppInstances, TextOfMoreThan492UnitsFailsAndLeavesTheBlockAsItWas) {
  std::wstring name = UniqueBlockName();
  TReceiver receiver(name);
  receiver.instances.RegisterWindow(receiver.window.Get());
  TAppInstances sender(name, 1);
  // 492 units is the longest text that fits, and it arrives whole.
  sender.SendText(std::wstring(492, L'a'));
  ASSERT_EQ(1u, receiver.received.size());
  EXPECT_EQ(492u, receiver.received[0].size());

  try {
    sender.SendText(L"b" + std::wstring(492, L'c'));
    FAIL() << "a text of 493 units fitted";
  } catch (const EAccessViolation& e) {
    EXPECT_EQ(L"共有メモリを逸脱した書き込み", e.Message());
  }
  // The failed send neither notified the receiver nor changed the block: the length stays 492, and
  // the text still starts with the earlier 'a's.
  EXPECT_EQ(1u, receiver.received.size());  // nothing was sent
  TRawBlock raw(name);
  EXPECT_EQ(492u, raw.UInt32(12));
  EXPECT_EQ(L'a', raw.Text(16, 1)[0]);
}

TEST(AppInstances, FullTableRefusesUntilItsWindowIsGone) {
  std::wstring name = UniqueBlockName();
  TAppInstances instances(name, 1);
  UniqueWindow first(CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  UniqueWindow second(CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  EXPECT_TRUE(instances.RegisterWindow(first.Get()));
  EXPECT_FALSE(instances.RegisterWindow(second.Get()));
  EXPECT_EQ(1, instances.LiveCount());
  // Destroying the registered window frees its slot without any unregister call, so a slot counts
  // only while its window exists.
  first.Reset();
  EXPECT_EQ(0, instances.LiveCount());
  EXPECT_TRUE(instances.RegisterWindow(second.Get()));
  EXPECT_EQ(second.Get(), instances.PrimaryWindow());
  instances.UnregisterWindow(second.Get());
  EXPECT_EQ(nullptr, instances.PrimaryWindow());
}

TEST(CommonMemoryStream, WritePastTheEndChangesNothing) {
  TCommonMemoryStream stream(UniqueBlockName(), 8);
  // The stream is 8 bytes and the position is 6, so writing 4 bytes would end at 10, past the end,
  // and throws.
  stream.SetPosition(6);
  EXPECT_THROW(stream.Write("abcd", 4), EAccessViolation);
  EXPECT_EQ(6, stream.Position());
  stream.SetPosition(0);
  char bytes[16] = {};
  // Asking for 16 bytes returns the 8 there are, all still zero; seeking 2 back from the end lands
  // on 6.
  EXPECT_EQ(8u, stream.Read(bytes, sizeof bytes));
  EXPECT_EQ(std::string(8, '\0'), std::string(bytes, 8));
  EXPECT_EQ(6, stream.Seek(-2, TSeekOrigin::End));
}
