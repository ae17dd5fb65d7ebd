/*
 * Tests for the gzip push decoder. Each test builds a gzip member by hand (header fields, zlib raw
 * deflate, then CRC-32 and length trailer) and feeds it to TGzipDecompressStream with a chosen
 * block pattern through Decode or its own loop. The checks cover the decoded output, Finished, and
 * the sum of Write results, which counts bytes taken from the decoder's buffer rather than bytes
 * given. Further tests check the header accessors, each error type with its exact message, the
 * answers to position queries, and that the target never gets a write larger than 4096 bytes.
 */
#include "net/gzip/GzipDecompressStream.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MemoryStream.h"

namespace {

// What goes into a gzip member built by the tests; the header is written by hand so that every
// flag and every damage can be produced.
struct TMemberParts {
  std::string body;
  // Bits of flags follow the gzip flag byte: 2 header CRC, 4 extra field, 8 name, 16 comment.
  // BuildMember writes extra, name and comment only when their bit is set.
  uint8_t flags = 0;
  uint32_t mtime = 0;
  uint8_t extraFlags = 0;
  uint8_t os = 3;
  std::string extra;
  std::string name;
  std::string comment;
  int level = Z_DEFAULT_COMPRESSION;
};

// A name, comment or extra passed without its flag bit is left out of the member.
TMemberParts Parts(std::string body, uint8_t flags = 0, std::string name = "", std::string comment = "",
                   std::string extra = "", int level = Z_DEFAULT_COMPRESSION) {
  TMemberParts parts;
  parts.body = std::move(body);
  parts.flags = flags;
  parts.name = std::move(name);
  parts.comment = std::move(comment);
  parts.extra = std::move(extra);
  parts.level = level;
  return parts;
}

// A negative window size gives raw deflate without zlib or gzip framing, matching the decoder's
// own inflateInit2 call. Sizing the output with deflateBound lets a single Z_FINISH call finish,
// and out is then cut to total_out.
std::string RawDeflate(const std::string& data, int level) {
  z_stream z{};
  EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Least significant byte first; for example 1000000000 (0x3B9ACA00) becomes 00 CA 9A 3B.
void PutLittleEndian32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Fields go in the order the decoder's states read them: magic, method 8, flags, mtime, extra
// flags, os, then extra (16-bit little-endian length first), name, comment, header CRC, deflate
// data, trailer.
std::string BuildMember(const TMemberParts& m) {
  std::string out = {'\x1f', '\x8b', '\x08', static_cast<char>(m.flags)};
  PutLittleEndian32(out, m.mtime);
  out += static_cast<char>(m.extraFlags);
  out += static_cast<char>(m.os);
  if (m.flags & 4) {
    out += static_cast<char>(m.extra.size() & 0xFF);
    out += static_cast<char>(m.extra.size() >> 8);
    out += m.extra;
  }
  if (m.flags & 8) out += m.name + '\0';
  if (m.flags & 16) out += m.comment + '\0';
  if (m.flags & 2) out += "\xAB\xCD";  // deliberately not the header's CRC: it is not checked
  out += RawDeflate(m.body, m.level);
  // The trailer holds zlib's CRC-32 of the uncompressed body and its size cut to 32 bits, which
  // are the values ReadTrailer compares with crc_ and length_.
  PutLittleEndian32(out, static_cast<uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(m.body.data()),
                                   static_cast<uInt>(m.body.size()))));
  PutLittleEndian32(out, static_cast<uint32_t>(m.body.size()));
  return out;
}

// Text that compresses well, mixed with stretches that do not, so the decoder sees both long
// matches and literal runs.
std::string SampleBody(size_t size, unsigned seed) {
  // About one step in three appends up to 500 random bytes and the others a text line; the final
  // resize trims the last piece so the size is exact.
  std::mt19937 random(seed);
  std::string body;
  body.reserve(size);
  while (body.size() < size) {
    if (random() % 3 == 0) {
      for (int i = 0; i < 500 && body.size() < size; ++i) body += static_cast<char>(random());
    } else {
      body += "line " + std::to_string(random() % 1000) + " of the downloaded file\r\n";
    }
  }
  body.resize(size);
  return body;
}

// A destination that remembers the size of every write it gets.
class TRecordingStream : public TMemoryStream {
public:
  // The count is recorded before delegating, so a test can see every block size the decoder emits.
  size_t Write(const void* buffer, size_t count) override {
    writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<size_t> writes;
};

using TBlockSizes = std::function<size_t(size_t remaining)>;

struct TDecodeResult {
  std::string output;
  size_t taken = 0;  // sum of what Write returned
  bool finished = false;
};

// Each block is nextBlock's answer capped at what remains. For a finished member, taken must equal
// the member size: header and trailer bytes held back are counted by the write that completes
// them.
TDecodeResult Decode(const std::string& data, const TBlockSizes& nextBlock) {
  TMemoryStream target;
  TGzipDecompressStream gzip(target);
  TDecodeResult result;
  for (size_t at = 0; at < data.size();) {
    size_t block = std::min(nextBlock(data.size() - at), data.size() - at);
    result.taken += gzip.Write(data.data() + at, block);
    at += block;
  }
  result.output = target.Bytes();
  result.finished = gzip.Finished();
  return result;
}

TBlockSizes AllAtOnce() {
  return [](size_t remaining) { return remaining; };
}
TBlockSizes OneByte() {
  return [](size_t) { return size_t(1); };
}
TBlockSizes RandomBlocks(unsigned seed, size_t largest) {
  auto random = std::make_shared<std::mt19937>(seed);
  // The generator sits behind a shared_ptr so that copies of the std::function draw from one
  // sequence. Sizes run from 1 to largest, never 0, so Decode's loop always advances.
  return [random, largest](size_t) { return size_t(1) + (*random)() % largest; };
}

// Returns the message of an exception of type E, or "(nothing raised)" when the action returns
// normally. Exceptions of other types propagate and fail the test.
template <class E>
std::wstring MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return L"(nothing raised)";
}

}  // namespace

// Level 0 in "stored blocks" makes deflate store the body uncompressed. 70000 bytes needs more
// than one stored block, since a stored block holds at most 65535 bytes. 8192 bytes fills exactly
// two 4096-byte output blocks.
TEST(GzipDecompressStream, SameOutputWhateverTheBlockSizes) {
  struct Case {
    const char* what;
    TMemberParts parts;
  } cases[] = {
      {"plain", Parts(SampleBody(20000, 1))},
      {"empty body", Parts("")},
      {"header CRC and file name", Parts(SampleBody(5000, 2), 2 | 8, "report.txt")},
      {"every flag", Parts(SampleBody(9000, 3), 1 | 2 | 4 | 8 | 16, "a.bin", "note", std::string("XY\x04\0abcd", 8))},
      {"empty extra, name and comment", Parts("x", 4 | 8 | 16)},
      {"stored blocks", Parts(SampleBody(70000, 4), 0, "", "", "", 0)},
      {"exact multiple of the block size", Parts(std::string(8192, 'q'))},
  };
  for (const Case& c : cases) {
    std::string member = BuildMember(c.parts);
    // Every case runs under four block patterns: whole, one byte at a time, and two random
    // patterns of up to 50 and up to 5000 bytes.
    for (const TBlockSizes& blocks : {AllAtOnce(), OneByte(), RandomBlocks(7, 50), RandomBlocks(8, 5000)}) {
      TDecodeResult r = Decode(member, blocks);
      EXPECT_EQ(c.parts.body, r.output) << c.what;
      EXPECT_TRUE(r.finished) << c.what;
      EXPECT_EQ(member.size(), r.taken) << c.what;
    }
  }
}

TEST(GzipDecompressStream, KeepsTheHeaderFields) {
  // The flags sum to 31, which the Flags check expects. The name's non-ASCII bytes are stored and
  // compared as raw bytes.
  TMemberParts parts = Parts("body", 1 | 2 | 4 | 8 | 16, "名前.txt", "a comment", std::string("id\x02\0zz", 6));
  parts.mtime = 1000000000;
  parts.extraFlags = 2;
  parts.os = 11;
  std::string member = BuildMember(parts);
  TMemoryStream target;
  TGzipDecompressStream gzip(target);
  // Split inside the extra field's length, the name and the comment.
  for (size_t cut : {11, 14, 20, 30}) {
    // The cut points add up, because the written bytes are erased from member after each write.
    gzip.Write(member.data(), cut);
    member.erase(0, cut);
  }
  gzip.Write(member.data(), member.size());
  EXPECT_EQ(parts.name, gzip.FileName());
  EXPECT_EQ(parts.comment, gzip.Comment());
  EXPECT_EQ(parts.extra, gzip.ExtraField());
  EXPECT_EQ(31, gzip.Flags());
  EXPECT_TRUE(gzip.TextFlag());
  EXPECT_EQ(2, gzip.ExtraFlags());
  EXPECT_EQ(11, gzip.OperatingSystem());
  // 1000000000 seconds after 1970-01-01 is 2001-09-09 01:46:40, reached through kUnixEpochDays
  // plus seconds divided by 86400.
  EXPECT_NEAR(EncodeDateTime(2001, 9, 9, 1, 46, 40, 0), gzip.ModificationTime(), 1e-8);
  EXPECT_EQ("body", target.Bytes());
}

TEST(GzipDecompressStream, WrongMagicRaisesAtTheSecondByte) {
  for (const char* start : {"\x1e\x8b", "\x1f\x8a", "PK"}) {
    TMemoryStream target;
    TGzipDecompressStream gzip(target);
    // One buffered byte is too few to check the magic, so nothing is taken and nothing is raised;
    // the second byte triggers the check.
    EXPECT_EQ(0u, gzip.Write(start, 1));
    EXPECT_EQ(L"This is not gzip!",
              MessageOf<EGzipInvalidFileError>([&] { gzip.Write(start + 1, 1); }));
  }
}

TEST(GzipDecompressStream, MethodOtherThanDeflateRaisesOnceTheHeaderIsComplete) {
  std::string member = BuildMember(Parts("data"));
  member[2] = 7;
  TMemoryStream target;
  TGzipDecompressStream gzip(target);
  // Nine bytes pass the magic check but leave the header short, so the method byte is not examined
  // until the tenth byte arrives.
  EXPECT_EQ(0u, gzip.Write(member.data(), 9));
  EXPECT_EQ(L"Unknown Compression Method!",
            MessageOf<EGzipUnknownMethodError>([&] { gzip.Write(member.data() + 9, 1); }));
}

TEST(GzipDecompressStream, DamagedTrailerRaisesAfterAllDataWasWritten) {
  struct Case {
    // Offsets 8 to 5 from the end fall in the CRC field and 4 to 1 in the length field.
    size_t fromEnd;  // byte of the trailer to damage, counted from the end
    const wchar_t* message;
  } cases[] = {{8, L"Invalid CRC"}, {5, L"Invalid CRC"}, {4, L"Invalid Length"}, {1, L"Invalid Length"}};
  std::string body = SampleBody(30000, 5);
  for (const Case& c : cases) {
    std::string member = BuildMember(Parts(body));
    member[member.size() - c.fromEnd] ^= 0x40;
    for (const TBlockSizes& blocks : {AllAtOnce(), OneByte()}) {
      TMemoryStream target;
      TGzipDecompressStream gzip(target);
      std::wstring message = MessageOf<EGzipCorruptDataError>([&] {
        for (size_t at = 0; at < member.size();) {
          size_t block = std::min(blocks(member.size() - at), member.size() - at);
          gzip.Write(member.data() + at, block);
          at += block;
        }
      });
      EXPECT_EQ(c.message, message);
      // The whole body has already reached the target when the trailer check fails, and state_
      // stays at Trailer.
      EXPECT_EQ(body, target.Bytes());
      EXPECT_FALSE(gzip.Finished());
    }
  }
}

TEST(GzipDecompressStream, BrokenDeflateDataRaisesTheDecodersMessage) {
  std::string member = BuildMember(Parts("some data"));
  // With flags 0 the header is exactly 10 bytes, so index 10 is the first deflate byte.
  member[10] = '\x07';  // final block of the reserved type 3
  TMemoryStream target;
  TGzipDecompressStream gzip(target);
  EXPECT_EQ(L"invalid block type",
            MessageOf<EGzipInflateError>([&] { gzip.Write(member.data(), member.size()); }));
}

TEST(GzipDecompressStream, MemberCutShortWaitsForTheRest) {
  std::string body = SampleBody(50000, 6);
  std::string member = BuildMember(Parts(body, 8, "cut.bin"));
  // The header is 10 fixed bytes plus "cut.bin" and its zero byte. The cuts land inside the fixed
  // header, inside the name, inside the deflate data, exactly at the trailer and inside it.
  const size_t header = 10 + 8;
  for (size_t cut : {size_t(1), size_t(9), header - 3, header + 100, member.size() / 2, member.size() - 8,
                     member.size() - 3}) {
    TMemoryStream target;
    TGzipDecompressStream gzip(target);
    size_t taken = gzip.Write(member.data(), cut);
    EXPECT_FALSE(gzip.Finished()) << cut;
    // Whatever was decoded so far must be a prefix of the body.
    EXPECT_EQ(0u, body.compare(0, target.Bytes().size(), target.Bytes())) << cut;
    EXPECT_EQ(static_cast<int64_t>(taken), gzip.Position()) << cut;
    // What was held back is taken by the write that completes it.
    taken += gzip.Write(member.data() + cut, member.size() - cut);
    EXPECT_TRUE(gzip.Finished()) << cut;
    EXPECT_EQ(member.size(), taken) << cut;
    EXPECT_EQ(body, target.Bytes()) << cut;
  }
}

TEST(GzipDecompressStream, WriteReportsOnlyTheBytesTakenFromTheBuffer) {
  std::string member = BuildMember(Parts("hello", 8, "n"));  // 12 header bytes
  TMemoryStream target;
  TGzipDecompressStream gzip(target);
  EXPECT_EQ(0u, gzip.Write(member.data(), 5));           // header incomplete
  // Eleven bytes are now buffered: the 10 fixed header bytes plus the name's first byte, all
  // consumed, while the name still lacks its zero byte.
  EXPECT_EQ(11u, gzip.Write(member.data() + 5, 6));      // header done, name without its end
  EXPECT_EQ(1u, gzip.Write(member.data() + 11, 1));      // the name's zero byte
  size_t rest = member.size() - 12;
  // The deflate data is consumed in full; the five trailer bytes received are held until the
  // trailer is complete.
  EXPECT_EQ(rest - 8, gzip.Write(member.data() + 12, rest - 3));  // trailer incomplete
  EXPECT_EQ(8u, gzip.Write(member.data() + member.size() - 3, 3));
  EXPECT_EQ("hello", target.Bytes());
  // Anything after the member is ignored, not taken.
  EXPECT_EQ(0u, gzip.Write("\x1f\x8b garbage", 10));
  EXPECT_EQ(static_cast<int64_t>(member.size()), gzip.Position());
}

TEST(GzipDecompressStream, BytesAfterTheMemberAreIgnored) {
  std::string first = BuildMember(Parts("first"));
  std::string both = first + BuildMember(Parts("second"));
  for (const TBlockSizes& blocks : {AllAtOnce(), OneByte()}) {
    // After the first member the state is Finished, so the second member's bytes are never
    // consumed.
    TDecodeResult r = Decode(both, blocks);
    EXPECT_EQ("first", r.output);
    EXPECT_EQ(first.size(), r.taken);
  }
}

TEST(GzipDecompressStream, AnswersPositionQueriesAndRefusesToSeek) {
  std::string member = BuildMember(Parts(SampleBody(100000, 9)));
  TMemoryStream target;
  TGzipDecompressStream gzip(target);
  EXPECT_EQ(0, gzip.Seek(0, TSeekOrigin::Begin));
  std::mt19937 random(10);
  for (size_t at = 0; at < member.size();) {
    size_t block = std::min<size_t>(1 + random() % 3000, member.size() - at);
    gzip.Write(member.data() + at, block);
    at += block;
    // Header bytes wait for the whole header, trailer bytes for the whole trailer; the deflate
    // data is consumed as it comes.
    const size_t trailer = member.size() - 8;
    // Below 10 bytes nothing is taken. Up to the trailer's start every byte is taken; within the
    // trailer only its start is counted. With 1000 member bytes and 995 written, consumed is 992.
    size_t consumed = at < 10 ? 0 : at <= trailer || at == member.size() ? at : trailer;
    int64_t expected = static_cast<int64_t>(consumed);
    EXPECT_EQ(expected, gzip.Position());
    EXPECT_EQ(expected, gzip.Seek(0, TSeekOrigin::End));
    EXPECT_EQ(expected, gzip.Seek(expected, TSeekOrigin::Begin));
  }
  EXPECT_EQ(gzip.Position(), gzip.Size());
  const std::wstring refusal = L"TGzipDecompressStream can't change seek position";
  // Once bytes have been consumed, Seek(0, Begin) is a real move. The nonzero offsets relative to
  // Current and End are refused as well.
  EXPECT_EQ(refusal, MessageOf<EStreamError>([&] { gzip.Seek(0, TSeekOrigin::Begin); }));
  EXPECT_EQ(refusal, MessageOf<EStreamError>([&] { gzip.Seek(-1, TSeekOrigin::Current); }));
  EXPECT_EQ(refusal, MessageOf<EStreamError>([&] { gzip.Seek(1, TSeekOrigin::End); }));
  EXPECT_EQ(refusal, MessageOf<EStreamError>([&] { gzip.SetPosition(gzip.Position() + 1); }));
  // SetSize does nothing and Read always returns 0, so the position stays at the member's size.
  gzip.SetSize(0);
  EXPECT_EQ(static_cast<int64_t>(member.size()), gzip.Position());
  char byte;
  EXPECT_EQ(0u, gzip.Read(&byte, 1));
}

TEST(GzipDecompressStream, LargeBodyGoesOutInBlocksOf4096) {
  std::string body = SampleBody(12 << 20, 11);
  std::string member = BuildMember(Parts(body));
  TRecordingStream target;
  TGzipDecompressStream gzip(target);
  std::mt19937 random(12);
  size_t taken = 0;
  size_t calls = 0;
  for (size_t at = 0; at < member.size(); ++calls) {
    size_t block = std::min<size_t>(1 + random() % 300000, member.size() - at);
    taken += gzip.Write(member.data() + at, block);
    at += block;
  }
  EXPECT_TRUE(gzip.Finished());
  EXPECT_EQ(member.size(), taken);
  EXPECT_TRUE(body == target.Bytes());
  // EmitBlock's writes are capped by the 4096-byte output block of ReadDeflateData.
  EXPECT_EQ(4096u, *std::max_element(target.writes.begin(), target.writes.end()));
  // A block shorter than 4096 only where a write's input ran out.
  size_t shortBlocks = target.writes.size() - std::count(target.writes.begin(), target.writes.end(), size_t(4096));
  EXPECT_LE(shortBlocks, calls);
}
