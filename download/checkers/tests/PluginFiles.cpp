/*
 * Gives the tests the built plug-in libraries as Windows paths, from build-time macros, and copies
 * them into a per-test folder. TPluginFolder owns a TTempFolder and creates a "CompleteChecker"
 * subfolder in it. Add copies libraries into that subfolder and File names paths inside it. The
 * JPEG helpers supply the byte strings the checker judges.
 */
#include "download/checkers/tests/PluginFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/TextCodec.h"

namespace {

// The build runs on the Linux side; Wine shows its root as drive Z:.
std::wstring WinePath(const char* linuxPath) {
  // For example, "/a/b.dll" becomes "Z:\a\b.dll": the prefix is prepended, then every slash is
  // turned into a backslash.
  std::wstring path = L"Z:" + Utf8ToWide(linuxPath);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace

std::wstring JpegProbeBuilt() { return WinePath(JPEGPROBE_BUILT); }
std::wstring HtmlProbeBuilt() { return WinePath(HTMLPROBE_BUILT); }
std::wstring HalfPluginBuilt() { return WinePath(HALFPLUGIN_BUILT); }
std::wstring OddPluginBuilt() { return WinePath(ODDPLUGIN_BUILT); }

// temp_ is declared before path_, so it already exists when its File builds path_. The trailing
// backslash lets File append names directly.
TPluginFolder::TPluginFolder() : path_(temp_.File(L"CompleteChecker\\")) {
  CreateDirectoryW(path_.c_str(), nullptr);
}

std::wstring TPluginFolder::Add(const std::wstring& built, const std::wstring& name) const {
  std::wstring target = File(name);
  // With FALSE an existing file of that name is overwritten. A failed copy marks the test failed,
  // but the target path is still returned.
  EXPECT_TRUE(CopyFileW(built.c_str(), target.c_str(), FALSE)) << WideToUtf8(built);
  return target;
}

std::string WholeJpeg() {
  return CutJpeg() +
         // baseline frame header: 8 bits, 16 x 32 pixels, three components
         std::string("\xFF\xC0\x00\x11\x08\x00\x10\x00\x20\x03"
                     "\x01\x11\x00\x02\x11\x00\x03\x11\x00",
                     19) +
         std::string("\xFF\xD9", 2);
}

std::string CutJpeg() {
  return std::string("\xFF\xD8", 2) +
         std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
}
