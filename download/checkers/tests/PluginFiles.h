// The libraries the tests lay out in a "CompleteChecker" folder of their own: the delivered
// plug-ins and the misbehaving fixtures, as the build made them, plus small files to judge.
#pragma once
#include <string>

#include "tests/support/TempFolder.h"

std::wstring JpegProbeBuilt();
std::wstring HtmlProbeBuilt();
std::wstring HalfPluginBuilt();  // exports "IsSupported" only
std::wstring OddPluginBuilt();

// A "CompleteChecker" folder inside a fresh temporary folder, removed with it.
class TPluginFolder {
public:
  TPluginFolder();
  const std::wstring& Path() const { return path_; }  // with a trailing backslash
  std::wstring File(const std::wstring& name) const { return path_ + name; }
  // Copies a built library into the folder under `name`; returns the copy's path.
  std::wstring Add(const std::wstring& built, const std::wstring& name) const;
  // A scratch folder beside the plug-in folder for the files to judge.
  const TTempFolder& Scratch() const { return temp_; }

private:
  TTempFolder temp_;
  std::wstring path_;
};

// A picture with its frame header (whole to the JPEG plug-in) and one cut before it.
std::string WholeJpeg();
std::string CutJpeg();
