#include "common/StringReader.h"

#include <cstring>

#include "common/Exceptions.h"
#include "common/TextCodec.h"

namespace {

const size_t kSampleSize = 60000;
const size_t kUtf8ScanSize = 32760;
const size_t kChunkSize = 256 * 1024;

inline unsigned char At(const char* s, size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool InRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// True when the sample holds at least one valid three-byte UTF-8 sequence and nothing that is
// not UTF-8. Only three-byte sequences count: Japanese text is made of them, while two-byte ones
// are just as likely to be Latin-1 or Shift_JIS.
bool LooksLikeUtf8(const char* s, size_t count) {
  size_t end = (count < kUtf8ScanSize ? count : kUtf8ScanSize);
  end = end > 4 ? end - 4 : 0;
  bool sawThreeByte = false;
  size_t i = 0;
  while (i < end) {
    unsigned char b = At(s, i);
    if (b < 0x80) { ++i; continue; }
    if (b < 0xE0 || b > 0xEF) return false;
    unsigned char lo2 = b == 0xE0 ? 0xA0 : 0x80;
    if (!InRange(At(s, i + 1), lo2, 0xBF) || !InRange(At(s, i + 2), 0x80, 0xBF)) return false;
    sawThreeByte = true;
    i += 3;
  }
  return sawThreeByte;
}

enum class JapaneseCode { Undecided, Binary, Jis, EucJp, ShiftJis };

bool IsControlByte(unsigned char b) {
  return InRange(b, 0x01, 0x08) || b == 0x0B || b == 0x0C || InRange(b, 0x0E, 0x19) || b == 0x7F;
}

// Tells EUC-JP from Shift_JIS by the byte pairs that only one of them allows. Text that neither
// settles is EUC-JP when every high byte forms a valid EUC-JP character: in Shift_JIS those
// bytes would be runs of half-width katakana, which real text hardly has.
JapaneseCode DetectJapaneseCode(const char* s, size_t n) {
  bool seenZero = false, allEuc = true, sawHighPair = false;
  size_t i = 0;
  while (i < n) {
    unsigned char b = At(s, i);
    if (b == 0) { seenZero = true; ++i; continue; }
    if (!seenZero && IsControlByte(b)) return JapaneseCode::Binary;
    if (b == 0x1B && i + 2 < n && At(s, i + 1) == 0x24 && (At(s, i + 2) == 0x40 || At(s, i + 2) == 0x42))
      return JapaneseCode::Jis;
    if (b < 0x80) { ++i; continue; }
    if (InRange(b, 0xF0, 0xFE)) return JapaneseCode::EucJp;
    if (InRange(b, 0x81, 0x9F) && b != 0x8E) return JapaneseCode::ShiftJis;
    if (i + 1 >= n) break;
    unsigned char c = At(s, i + 1);
    if (InRange(b, 0xA1, 0xDF)) {
      if (InRange(c, 0xF0, 0xFE)) return JapaneseCode::EucJp;
      if (c <= 0x9F) return JapaneseCode::ShiftJis;
    } else if (InRange(b, 0xE0, 0xEF)) {
      if (InRange(c, 0x40, 0xA0)) return JapaneseCode::ShiftJis;
      if (InRange(c, 0xFD, 0xFE)) return JapaneseCode::EucJp;
    } else if (b == 0x8E) {
      if (!InRange(c, 0xA1, 0xDF)) return JapaneseCode::ShiftJis;
    } else {
      allEuc = false;  // 80, A0, FF: neither code starts a character with these
    }
    sawHighPair = true;
    i += 2;
  }
  return allEuc && sawHighPair ? JapaneseCode::EucJp : JapaneseCode::Undecided;
}

}  // namespace

TCharsetGuess GuessCharset(const char* s, size_t count) {
  if (count < 2) return {csAnsi, 0};
  if (At(s, 0) == 0xFF && At(s, 1) == 0xFE) return {csUtf16LE, 2};
  if (At(s, 0) == 0xFE && At(s, 1) == 0xFF) return {csUtf16BE, 2};
  if (count >= 3 && At(s, 0) == 0xEF && At(s, 1) == 0xBB && At(s, 2) == 0xBF) return {csUtf8, 3};
  if (LooksLikeUtf8(s, count)) return {csUtf8, 0};
  return {DetectJapaneseCode(s, count) == JapaneseCode::EucJp ? csEucJp : csAnsi, 0};
}

void TStringReader::Open(TStream& stream) {
  if (stream_) throw EStringReader(L"TStringReader.Open: ストリームが開かれています");
  stream_ = &stream;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  charset_ = DetectCharset();
}

void TStringReader::Close() {
  stream_ = nullptr;
  buffer_.clear();
  pos_ = 0;
}

int TStringReader::DetectCharset() {
  int64_t start = stream_->Position();
  std::string sample(kSampleSize, '\0');
  size_t got = 0;
  while (got < kSampleSize) {
    size_t n = stream_->Read(&sample[got], kSampleSize - got);
    if (n == 0) break;
    got += n;
  }
  TCharsetGuess guess = GuessCharset(sample.data(), got);
  stream_->SetPosition(start + static_cast<int64_t>(guess.markLength));
  return guess.charset;
}

// Appends the next chunk of the stream to the unread part of the buffer.
bool TStringReader::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  size_t had = buffer_.size();
  buffer_.resize(had + kChunkSize);
  size_t got = stream_->Read(&buffer_[had], kChunkSize);
  buffer_.resize(had + got);
  if (got == 0) eof_ = true;
  return got > 0;
}

bool TStringReader::ReadLine(std::wstring& line) {
  if (!stream_) throw EStringReader(L"TStringReader.ReadLine: ストリームが開かれていません");
  const size_t unit = UnitSize();
  size_t scanned = pos_;
  // Find the line end, with one more unit in the buffer to see whether it is a two-unit pair.
  for (;;) {
    while (scanned + unit <= buffer_.size() && !IsLineEnd(Unit(scanned))) scanned += unit;
    if (scanned + 2 * unit <= buffer_.size() || eof_) break;
    size_t offset = scanned - pos_;
    Fill();
    scanned = pos_ + offset;
  }
  if (buffer_.size() - pos_ < unit) {
    pos_ = buffer_.size();  // nothing left, or an odd last byte of UTF-16 that is not text
    return false;
  }
  line = DecodeCharset(charset_, buffer_.data() + pos_, scanned - pos_);
  pos_ = scanned;
  if (pos_ + unit <= buffer_.size()) {
    wchar_t end = Unit(pos_);
    pos_ += unit;
    wchar_t pair = end == L'\r' ? L'\n' : L'\r';
    if (pos_ + unit <= buffer_.size() && Unit(pos_) == pair) pos_ += unit;
  }
  return true;
}

size_t TStringReader::UnitSize() const {
  return charset_ == csUtf16LE || charset_ == csUtf16BE ? 2 : 1;
}

// The code unit at a byte offset: a byte, or a 16-bit unit in the stream's byte order.
wchar_t TStringReader::Unit(size_t at) const {
  auto a = static_cast<unsigned char>(buffer_[at]);
  if (charset_ == csUtf16LE) return static_cast<wchar_t>(a | (static_cast<unsigned char>(buffer_[at + 1]) << 8));
  if (charset_ == csUtf16BE) return static_cast<wchar_t>((a << 8) | static_cast<unsigned char>(buffer_[at + 1]));
  return a;
}

std::wstring TStringReader::ReadToEnd() {
  if (!stream_) throw EStringReader(L"TStringReader.ReadToEnd: ストリームが開かれていません");
  while (Fill()) {
  }
  std::wstring text = DecodeCharset(charset_, buffer_.data() + pos_, buffer_.size() - pos_);
  pos_ = buffer_.size();
  return text;
}
