// What a walk over the segment headers of a JPEG picture learns: the frame size and depth, the
// first comment, and whether a frame header usable for a grey-scale or three-component picture
// was found. The jpegprobe plug-in's "Check" answers with that last flag; nothing is decoded.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "checkers/jpeg/ReadOnlyFile.h"

struct TPicInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  int bitsPerPixel = 0;                // component count x 8
  std::optional<std::string> comment;  // bytes of the first comment segment, once one is read
  bool frameFound = false;
};

// Walks the segments of `file` from the start, filling `info`, which must not hold a comment yet
// (std::logic_error otherwise). Raises std::runtime_error when the file ends inside its first
// 20 bytes or inside a frame header; any other malformation just ends the walk, leaving what was
// found before it.
void ReadJpegInfo(TReadOnlyFile& file, TPicInfo& info);
