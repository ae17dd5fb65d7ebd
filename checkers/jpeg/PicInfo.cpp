#include "checkers/jpeg/PicInfo.h"

#include <stdexcept>

namespace {

constexpr unsigned char kMarkerPrefix = 0xFF;
constexpr unsigned char kBaselineFrame = 0xC0;
constexpr unsigned char kProgressiveFrame = 0xC2;
constexpr unsigned char kComment = 0xFE;

constexpr size_t kLeadSize = 20;
constexpr size_t kSegmentHeadSize = 4;   // prefix, marker code, 16-bit length
constexpr size_t kFrameHeaderSize = 9;   // precision, height, width, count, first component

uint16_t BigEndian16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Codes the walk steps over: frame, table, restart, scan and application markers and the
// comment. Anything else means the bytes are not (or no longer) a segment stream; in a sound
// picture this is where the compressed data after the start of scan begins.
bool IsSteppedOver(unsigned char code) {
  return code == 0x01 || (code >= 0xC0 && code <= 0xF0) || code == 0xFD || code == 0xFE;
}

// Only baseline and progressive frames are read; other frame types are stepped over unread.
void ReadFrameHeader(TReadOnlyFile& file, uint64_t position, TPicInfo& info) {
  unsigned char header[kFrameHeaderSize];
  if (file.ReadAt(position, header, sizeof header) < sizeof header)
    throw std::runtime_error("the picture ends inside its frame header");
  info.height = BigEndian16(header + 1);
  info.width = BigEndian16(header + 3);
  info.bitsPerPixel = header[5] * 8;
  info.frameFound = info.bitsPerPixel == 8 || info.bitsPerPixel == 24;
}

// A comment cut short by the end of the file keeps what is there: the next segment read fails
// anyway and ends the walk.
void ReadComment(TReadOnlyFile& file, uint64_t position, uint16_t segmentLength, TPicInfo& info) {
  std::string bytes(segmentLength > 2 ? segmentLength - 2 : 0, '\0');
  bytes.resize(file.ReadAt(position, bytes.data(), bytes.size()));
  info.comment = std::move(bytes);
}

}  // namespace

void ReadJpegInfo(TReadOnlyFile& file, TPicInfo& info) {
  if (info.comment) throw std::logic_error(u8"Info.HInfo が初期化されていません");

  unsigned char lead[kLeadSize];
  if (file.ReadAt(0, lead, sizeof lead) < sizeof lead)
    throw std::runtime_error("the picture is shorter than its lead-in");
  // The segment right after the start-of-image marker (normally APP0 or APP1) is skipped by its
  // length alone; not even its marker code is looked at.
  uint64_t position = 4 + uint64_t{BigEndian16(lead + 4)};

  for (;;) {
    unsigned char head[kSegmentHeadSize];
    if (file.ReadAt(position, head, sizeof head) < sizeof head) return;
    if (head[0] != kMarkerPrefix) return;
    const unsigned char code = head[1];
    const uint16_t length = BigEndian16(head + 2);
    const uint64_t body = position + sizeof head;

    if ((code == kBaselineFrame || code == kProgressiveFrame) && !info.frameFound)
      ReadFrameHeader(file, body, info);
    else if (code == kComment && !info.comment)
      ReadComment(file, body, length, info);
    else if (!IsSteppedOver(code))
      return;
    // The length counts its own two bytes; a length under 2 still moves the walk forward.
    position = body + length - 2;
  }
}
