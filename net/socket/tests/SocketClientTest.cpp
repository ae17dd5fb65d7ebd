// The TCP client against real peers: nginx for well-behaved HTTP, the scripted server for the
// misbehaving ones (tests/peers/README.md).
#include "net/socket/SocketClient.h"

#include <winsock2.h>

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/MemoryStream.h"
#include "net/socket/tests/HttpExchange.h"

namespace {

using TClock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock, so the timing checks below cannot be thrown off by a
// change to the wall clock.
long long MillisecondsSince(TClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

// A connected client with a GET already sent.
void Request(TSocketClient& client, const std::string& portKey, const std::string& target,
             const std::string& version = "1.1") {
  // A failed ASSERT here returns only from this helper; the calling test goes on, and its own
  // later checks then fail in turn.
  ASSERT_TRUE(client.Connect("127.0.0.1", Peers().Value(portKey))) << client.LastError();
  ASSERT_TRUE(client.SendString(GetRequest(target, "127.0.0.1", version)));
}

}  // namespace

// The same /lines answer is read twice. With ConvertLineEnd set, a bare LF also ends a line, so
// "second\nthird" becomes two lines. Without it, only CRLF ends a line and the LF stays inside the
// text.
TEST(SocketClient, LinesEndAtLfOnlyWithConversion) {
  const struct {
    bool convert;
    std::vector<std::string> lines;
  } cases[] = {
      {true, {"first", "second", "third", "", "last"}},
      {false, {"first", "second\nthird", "", "last"}},
  };
  for (const auto& c : cases) {
    TSocketClient client;
    client.ConvertLineEnd = c.convert;
    Request(client, "SCRIPTED_PORT", "/lines");
    for (const std::string& expected : c.lines) {
      // LastError must stay zero after every line, so an expected empty line is a real empty line
      // and not a failed read.
      EXPECT_EQ(expected, client.ReadLine()) << "conversion " << c.convert;
      EXPECT_EQ(0, client.LastError());
    }
    // The peer has closed: the end of the connection is an error, not an empty line.
    EXPECT_EQ("", client.ReadLine());
    // The empty text alone cannot tell the end from an empty line; WSAECONNRESET together with
    // PeerClosed is what marks the orderly close.
    EXPECT_EQ(WSAECONNRESET, client.LastError());
    EXPECT_TRUE(client.PeerClosed());
    EXPECT_TRUE(IsDescriptive(client.LastErrorDesc()));
  }
}

TEST(SocketClient, ExactCountsAcrossBlocksAndKeptConnection) {
  const std::string big = DocumentBytes("big.bin");
  // 3u * 256 * 1024 is 786,432 bytes.
  ASSERT_GT(big.size(), 3u * 256 * 1024);  // more than one receive block
  TSocketClient client;
  size_t readTotal = 0;
  std::string monitoredIn, monitoredOut;
  // OnRead gets the byte count of each receive. Its sum is compared with monitoredIn at the end,
  // so both callbacks must see the same bytes.
  client.OnRead = [&](size_t count) { readTotal += count; };
  // OnMonitor gets every chunk with a sent flag: outgoing bytes collect in monitoredOut and
  // incoming bytes in monitoredIn.
  client.OnMonitor = [&](const char* data, size_t count, bool sent) {
    (sent ? monitoredOut : monitoredIn).append(data, count);
  };
  Request(client, "HTTP_PORT", "/big.bin");
  TResponseHead head = ReadHead(client);
  ASSERT_TRUE(head.ok);
  EXPECT_EQ("HTTP/1.1 200 OK", head.statusLine);
  // ReadExact is asked for exactly Content-Length bytes, which leaves the connection positioned at
  // the start of the next answer.
  ASSERT_EQ(static_cast<int64_t>(big.size()), head.contentLength);
  TMemoryStream body;
  ASSERT_TRUE(client.ReadExact(body, head.contentLength)) << client.LastError();
  EXPECT_TRUE(body.Bytes() == big);

  // The same connection serves the next request: nothing of the first was left behind.
  EXPECT_FALSE(client.IsReadable());
  ASSERT_TRUE(client.SendString(GetRequest("/small.txt", "127.0.0.1")));
  head = ReadHead(client);
  TMemoryStream small;
  ASSERT_TRUE(client.ReadExact(small, head.contentLength));
  EXPECT_EQ(DocumentBytes("small.txt"), small.Bytes());

  // Position 0 proves the big request was the first thing sent; the second request only has to
  // appear somewhere after it.
  EXPECT_EQ(0u, monitoredOut.find("GET /big.bin HTTP/1.1\r\n"));
  EXPECT_NE(std::string::npos, monitoredOut.find("GET /small.txt HTTP/1.1\r\n"));
  EXPECT_EQ(0u, monitoredIn.find("HTTP/1.1 200 OK\r\n"));
  // Equal totals show every received byte, head included, passed through both callbacks. The tail
  // check shows the small body was the last thing received.
  EXPECT_EQ(readTotal, monitoredIn.size());
  EXPECT_EQ(small.Bytes(), monitoredIn.substr(monitoredIn.size() - small.Bytes().size()));
}

TEST(SocketClient, PacketsUntilTheServerCloses) {
  TSocketClient client;
  // An HTTP/1.0 request, so the server closes after its answer and ReadPacket can be read until it
  // returns empty.
  Request(client, "HTTP_PORT", "/small.txt", "1.0");
  std::string all;
  // An empty packet is the only stop condition; the error checked next tells an orderly close from
  // a timeout.
  for (std::string packet; !(packet = client.ReadPacket()).empty();) all += packet;
  EXPECT_EQ(WSAECONNRESET, client.LastError());
  EXPECT_TRUE(client.PeerClosed());
  ASSERT_EQ(0u, all.find("HTTP/1.1 200 OK\r\n"));
  // The body is whatever follows the first blank line: "...\r\n\r\nabc" gives "abc".
  EXPECT_EQ(DocumentBytes("small.txt"), all.substr(all.find("\r\n\r\n") + 4));
}

TEST(SocketClient, ZeroCountReadsNothing) {
  TSocketClient client;
  // The /stall peer sends nothing, so a read that really waited would hit the 100 ms Timeout and
  // set an error. A count of zero or below must return true at once with no bytes and no error.
  Request(client, "SCRIPTED_PORT", "/stall");
  client.Timeout = 100;
  TMemoryStream body;
  EXPECT_TRUE(client.ReadExact(body, 0));
  EXPECT_TRUE(client.ReadExact(body, -1));
  EXPECT_EQ(0, client.LastError());
  EXPECT_EQ(0, body.Size());
}

TEST(SocketClient, StallingPeerTimesOut) {
  TSocketClient client;
  client.Timeout = 300;
  Request(client, "SCRIPTED_PORT", "/stall");
  auto start = TClock::now();
  EXPECT_EQ("", client.ReadLine());
  long long waited = MillisecondsSince(start);
  EXPECT_EQ(WSAETIMEDOUT, client.LastError());
  EXPECT_TRUE(IsDescriptive(client.LastErrorDesc()));
  // The 250 to 3000 ms window leaves room for scheduling around the 300 ms Timeout and still
  // catches a wait that ignores it.
  EXPECT_GE(waited, 250);
  EXPECT_LT(waited, 3000);
}

// The timeout bounds each wait, not the whole body: a slow but steady peer is served.
TEST(SocketClient, TimeoutAppliesToEachWaitNotTheWholeBody) {
  TSocketClient client;
  client.Timeout = 1000;
  // The whole body is expected to take longer than the 1000 ms Timeout and still arrive complete.
  Request(client, "SCRIPTED_PORT", "/drip?len=8&delay=200");
  TResponseHead head = ReadHead(client);
  ASSERT_TRUE(head.ok);
  TMemoryStream body;
  auto start = TClock::now();
  ASSERT_TRUE(client.ReadExact(body, head.contentLength)) << client.LastError();
  // An elapsed time above Timeout, with success, shows the limit is not applied to the ReadExact
  // call as a whole.
  EXPECT_GT(MillisecondsSince(start), 1000);
  EXPECT_EQ("01234567", body.Bytes());
}

// Only the FIN is an orderly end; a reset carries the same number but is told apart.
TEST(SocketClient, BodyCutShortKeepsWhatArrivedAndTheError) {
  // Each mode asks for a 1000-byte body but sends only 100 bytes of it, then resets, closes or
  // goes silent.
  for (const char* mode : {"/reset?len=1000&send=100", "/close-early?len=1000&send=100",
                           "/stall-body?len=1000&send=100"}) {
    TSocketClient client;
    client.Timeout = 500;
    Request(client, "SCRIPTED_PORT", mode);
    TResponseHead head = ReadHead(client);
    ASSERT_TRUE(head.ok) << mode;
    TMemoryStream body;
    // ReadExact fails yet keeps in body the 100 bytes that did arrive.
    EXPECT_FALSE(client.ReadExact(body, head.contentLength)) << mode;
    EXPECT_EQ("0123456789", body.Bytes().substr(0, 10)) << mode;
    EXPECT_EQ(100, body.Size()) << mode;
    // Stall modes end by timeout. Reset and early close both give WSAECONNRESET, and only
    // PeerClosed tells the orderly FIN of close-early from the reset.
    int expected = std::string(mode).find("stall") != std::string::npos ? WSAETIMEDOUT
                                                                        : WSAECONNRESET;
    EXPECT_EQ(expected, client.LastError()) << mode;
    EXPECT_EQ(std::string(mode).find("close-early") != std::string::npos, client.PeerClosed()) << mode;
  }
}

// Abort comes from a second thread 300 ms into a wait that has a 30 s Timeout; the wait must end
// well before that, with WSAEINTR.
TEST(SocketClient, AbortFromAnotherThreadEndsTheWaitAtOnce) {
  TSocketClient client;
  client.Timeout = 30000;
  Request(client, "SCRIPTED_PORT", "/stall");
  auto start = TClock::now();
  std::thread gui([&client] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.Abort();
  });
  EXPECT_EQ("", client.ReadLine());
  long long waited = MillisecondsSince(start);
  // The join comes after the time is taken, so the thread's exit is not counted; it must also end
  // before client, which the thread captures by reference, goes out of scope.
  gui.join();
  EXPECT_EQ(WSAEINTR, client.LastError());
  EXPECT_TRUE(IsDescriptive(client.LastErrorDesc()));
  EXPECT_GE(waited, 250);
  EXPECT_LT(waited, 2000);

  // Aborted stays aborted: later operations fail at once, a new connection too.
  EXPECT_FALSE(client.SendString("x"));
  EXPECT_EQ(WSAEINTR, client.LastError());
  EXPECT_FALSE(client.Connect("127.0.0.1", Peers().Value("HTTP_PORT")));
  EXPECT_EQ(WSAEINTR, client.LastError());

  // Only after ResetAbort can the client connect and exchange again.
  client.ResetAbort();
  Request(client, "HTTP_PORT", "/small.txt");
  EXPECT_TRUE(ReadHead(client).ok);
}

TEST(SocketClient, InterruptedConnectionIsNotReusable) {
  TSocketClient client;
  Request(client, "SCRIPTED_PORT", "/stall");
  // Abort before the read, so ReadLine returns "" without waiting.
  client.Abort();
  EXPECT_EQ("", client.ReadLine());
  client.ResetAbort();
  // The peer has sent nothing, yet the cut exchange makes the connection unfit for another.
  EXPECT_TRUE(client.IsReadable());
  // A new Connect replaces the cut connection, and the fresh one is no longer readable.
  ASSERT_TRUE(client.Connect("127.0.0.1", Peers().Value("SCRIPTED_PORT")));
  EXPECT_FALSE(client.IsReadable());
}

TEST(SocketClient, KeptConnectionBecomesReadableWhenTheServerCloses) {
  TSocketClient client;
  Request(client, "SCRIPTED_PORT", "/ok?len=5");
  TResponseHead head = ReadHead(client);
  TMemoryStream body;
  ASSERT_TRUE(client.ReadExact(body, head.contentLength));
  // The 100 ms pause gives the server time to close if it were going to, so false here means the
  // connection was kept open.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(client.IsReadable());  // the server keeps the connection

  // delay=0 makes the server close right after this answer.
  ASSERT_TRUE(client.SendString(GetRequest("/close-after?delay=0", "127.0.0.1")));
  head = ReadHead(client);
  ASSERT_TRUE(client.ReadExact(body, head.contentLength));
  bool readable = false;
  // Polls up to 40 times at 50 ms, about two seconds, for the close to show; readable holds the
  // last result.
  for (int i = 0; i < 40 && !(readable = client.IsReadable()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(readable);
  // Readable with no data means the peer's close: ReadPacket returns "" with WSAECONNRESET.
  EXPECT_EQ("", client.ReadPacket());
  EXPECT_EQ(WSAECONNRESET, client.LastError());
}

TEST(SocketClient, ConnectsFromTheGivenLocalAddress) {
  // The whole 127/8 network is local, so 127.0.0.2 shows that the bind took effect.
  for (const char* local : {"127.0.0.1", "127.0.0.2"}) {
    TSocketClient client;
    client.IPInterface = local;
    // /echo reports the client's address as "address:port" in head.client, so its start must be
    // the bound local address.
    Request(client, "SCRIPTED_PORT", "/echo");
    TResponseHead head = ReadHead(client);
    ASSERT_TRUE(head.ok) << local;
    EXPECT_EQ(0u, head.client.find(std::string(local) + ":")) << head.client;
  }
  TSocketClient client;
  client.IPInterface = "192.0.2.1";  // documentation network: no interface has it
  EXPECT_FALSE(client.Connect("127.0.0.1", Peers().Value("SCRIPTED_PORT")));
  // Binding to an address that no interface has fails with WSAEADDRNOTAVAIL and leaves the client
  // unconnected.
  EXPECT_EQ(WSAEADDRNOTAVAIL, client.LastError());
  EXPECT_TRUE(IsDescriptive(client.LastErrorDesc()));
  EXPECT_FALSE(client.IsConnected());
}

TEST(SocketClient, RefusedConnectionReportsTheSystemError) {
  // A port that was free a moment ago: nothing listens there.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  // Port 0 in the zeroed address lets the system choose a free loopback port; getsockname reads
  // the chosen port back into address.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(probe);

  TSocketClient client;
  client.Timeout = 5000;
  auto start = TClock::now();
  // ntohs turns the network-order port into a host number for the text argument.
  EXPECT_FALSE(client.Connect("127.0.0.1", std::to_string(ntohs(address.sin_port))));
  EXPECT_EQ(WSAECONNREFUSED, client.LastError());
  EXPECT_TRUE(IsDescriptive(client.LastErrorDesc()));
  // A refusal on loopback must be reported long before the 5000 ms Timeout.
  EXPECT_LT(MillisecondsSince(start), 3000);
  EXPECT_FALSE(client.SendString("x"));
  // After a failed Connect, SendString reports WSAENOTCONN instead of repeating the refusal.
  EXPECT_EQ(WSAENOTCONN, client.LastError());
}

TEST(SocketClient, LineLengthIsLimited) {
  const struct {
    size_t headerSize;
    int error;
  } cases[] = {{200000, 0}, {1536 * 1024, WSAEMSGSIZE}};
  for (const auto& c : cases) {
    TSocketClient client;
    Request(client, "SCRIPTED_PORT", "/huge-header?size=" + std::to_string(c.headerSize));
    EXPECT_EQ("HTTP/1.1 200 OK", client.ReadLine());
    std::string line = client.ReadLine();
    EXPECT_EQ(c.error, client.LastError()) << c.headerSize;
    // A line that fits comes back whole: 200,008 characters in the first case. A line over the
    // limit comes back empty.
    EXPECT_EQ(c.error ? 0 : c.headerSize + 8, line.size());
    if (c.error) {
      EXPECT_TRUE(IsDescriptive(client.LastErrorDesc()));
    }
  }
}

TEST(SocketClient, StreamBodyGoesOutWhole) {
  std::string payload;
  // Builds "0,1,2,..." until the payload is at least 1,500,000 bytes.
  for (int i = 0; payload.size() < 1500000; ++i) payload += std::to_string(i) + ",";
  TMemoryStream source(payload);
  TSocketClient client;
  ASSERT_TRUE(client.Connect("127.0.0.1", Peers().Value("SCRIPTED_PORT")));
  std::string head = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                     std::to_string(payload.size()) + "\r\n\r\n";
  ASSERT_TRUE(client.SendString(head));
  ASSERT_TRUE(client.SendStream(source));
  TResponseHead response = ReadHead(client);
  // /echo returns the whole request, head and body. A matching length and content prove SendStream
  // sent every byte of the stream after the head.
  ASSERT_EQ(static_cast<int64_t>(head.size() + payload.size()), response.contentLength);
  TMemoryStream echoed;
  ASSERT_TRUE(client.ReadExact(echoed, response.contentLength));
  EXPECT_TRUE(echoed.Bytes() == head + payload);
}

TEST(SocketClient, Ipv6LiteralWithOrWithoutBrackets) {
  // Skipped when no IPv6 HTTP port was set up.
  if (!Peers().Has("HTTP6_PORT")) GTEST_SKIP() << "the machine has no IPv6 loopback (::1)";
  // Connect must accept ::1 both bare and in brackets; the Host header uses the bracketed form in
  // both cases.
  for (const char* host : {"[::1]", "::1"}) {
    TSocketClient client;
    ASSERT_TRUE(client.Connect(host, Peers().Value("HTTP6_PORT"))) << host << " "
                                                                    << client.LastError();
    ASSERT_TRUE(client.SendString(GetRequest("/small.txt", "[::1]")));
    TResponseHead head = ReadHead(client);
    EXPECT_EQ("HTTP/1.1 200 OK", head.statusLine) << host;
  }
}
