/*
 * Tests message framing and the session channel with bytes the test controls on both sides. The
 * FrameReader tests need no socket: bytes go in through append and messages come out of next. The
 * ChannelTest tests hand one end of a fresh socket pair to a SessionChannel and keep the other as
 * a raw descriptor, to write, read or close at a chosen moment. The order of those steps matters,
 * since it decides whether a receive meets a part frame, a whole one or the end of the stream.
 */
#include "platform/web/channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace crv::web {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The four bytes that open a frame: its length, highest byte first, so 5 gives 00 00 00 05 and 258
// gives 00 00 01 02. Made by hand, it can announce any length, whatever follows.
std::string header(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

TEST(FrameReader, ReassemblesFramesFedOneByteAtATime) {
  const std::vector<json> messages = {
      json{{"window", "Customers"}, {"controls", json::array({1, 2, 3})}},
      json("text with \xc3\xa9 and \xe2\x82\xac"),
      json(42),
      json::array(),
  };
  std::string stream;
  for (const auto& m : messages) stream += encodeFrame(m);

  FrameReader reader;
  std::vector<json> got;
  // One byte per append splits the stream at every place, within the headers and within the UTF-8
  // sequences too, so next must yield nothing until a frame is whole.
  for (char c : stream) {
    reader.append(&c, 1);
    while (auto m = reader.next()) got.push_back(*m);
  }
  EXPECT_EQ(got, messages);
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(FrameReader, RefusesBrokenFrames) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The over-long frame is its header alone, so it must be refused on the announced length, before
  // any body comes. The other lengths match their bytes: "1 2" is three bytes holding two values,
  // and the bad UTF-8 is two quotes around ff and fe.
  const std::vector<Case> cases = {
      {"empty frame", header(0)},
      {"longer than the limit", header(static_cast<std::uint32_t>(kMaxFrameBytes + 1))},
      {"not JSON", header(5) + "hello"},
      {"two values", header(3) + "1 2"},
      {"bad UTF-8", header(4) + "\"\xff\xfe\""},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.append(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(reader.next(), FrameError) << c.what;
    // A fresh reader, so that nextText meets the same bytes untouched by the call to next.
    FrameReader text_reader;
    text_reader.append(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(text_reader.nextText(), FrameError) << c.what;
  }
}

// The server's own check of a frame says what the JSON library says, on texts at every edge
// and on many near misses made from them.
TEST(FrameReader, ChecksJsonExactlyAsTheLibraryDoes) {
  const std::vector<std::string> texts = {
      json{{"type", "update"}, {"window", 4}, {"rows", {{{"key", 17}, {"cells", {"C\xc3\xa9", "-1.5", nullptr, true}}}}}}.dump(),
      R"({"a":[1,2,{"b":"\ud83d\ude00 \u00e9\/\b\f\n\r\t\"\\"}],"c":-0.0e+5,"d":{}, "e":[ ]})",
      "[1e400]", "[-1e400]", "[1e-400]", "[123456789012345678901234567890]", "[1" + std::string(400, '0') + "]",
      "[9223372036854775807, 18446744073709551616, -9223372036854775809]",
      "\xEF\xBB\xBF{}", "\xEF\xBB{}", " [ true , false , null ] ", "\"\"", "0", "-0", "-", "01", "1.", ".5", "1e", "1e+",
      "[-01]", "{\"a\" : 1 , }", "[1,]", "[,1]", "{,}", "{\"a\"}", "{\"a\":}", "{1:2}", "[\"\\ud800\"]", "[\"\\udc00\"]",
      "[\"\\ud800\\u0041\"]", "[\"\\ud800\\udbff\"]", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\u12G4\"]", "tru", "nul", "falsey",
      "[\"a\x01\"]", "[\"a\x7f\"]", "\"\xc2\x80\"", "\"\xc1\xbf\"", "\"\xe0\x9f\x80\"", "\"\xed\xa0\x80\"", "\"\xef\xbf\xbf\"",
      "\"\xf0\x8f\xbf\xbf\"", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xe2\x82\"", "[1]]",
      "[[[[]]]]", "{\"a\":{\"b\":[{}]}}", "1 2", "", " ", std::string("[0,\0]", 5), "[true false]", "{\"a\":1\"b\":2}",
  };
  for (const std::string& t : texts) EXPECT_EQ(isJsonText(t), json::accept(t)) << t;
  const std::string alphabet("{}[]\",:\\u09afAFeE+-. \t\n\rtrlsn\x80\xBF\xC2\xE0\xED\xF0\xF4\xFF\x01");
  std::uint32_t seed = 12345;
  // The fixed seed makes a failure repeat on the next run. The unsigned arithmetic wraps at 32
  // bits, and the low eight are dropped because in such a generator they repeat after a short
  // period.
  auto random = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  for (int i = 0; i < 20000; ++i) {
    std::string t = texts[random() % texts.size()];
    for (int m = 1 + random() % 3; m > 0; --m) {
      // The place may equal the size: in a text of 5 bytes, an insert at 5 appends, while a
      // replace or an erase there changes nothing.
      const std::size_t at = t.empty() ? 0 : random() % (t.size() + 1);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          if (at < t.size()) t[at] = c;
          break;
        case 1:
          t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        default:
          if (at < t.size()) t.erase(at, 1);
      }
    }
    ASSERT_EQ(isJsonText(t), json::accept(t)) << t;
  }
}

TEST(FrameReader, EncodingReplacesBadUtf8InsteadOfFailing) {
  std::string frame = encodeFrame(json{{"name", std::string("bad \xff byte")}});
  FrameReader reader;
  reader.append(frame.data(), frame.size());
  auto m = reader.next();
  ASSERT_TRUE(m);
  EXPECT_NE((*m)["name"].get<std::string>().find("bad "), std::string::npos);
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    channel = std::make_unique<SessionChannel>(sv[0]);
    peer = sv[1];
  }
  void TearDown() override {
    // A test that closes the peer itself sets it to -1; a second close could hit a descriptor that
    // has since been given the same number.
    if (peer >= 0) ::close(peer);
  }
  // A failed ASSERT returns from this helper only, and the test goes on.
  void write(const std::string& bytes) { ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  std::unique_ptr<SessionChannel> channel;
  int peer = -1;
};

TEST_F(ChannelTest, SendsFramesThePeerCanRead) {
  ASSERT_TRUE(channel->send(json{{"open", "BrowseCustomers"}}));
  ASSERT_TRUE(channel->send(json::array({1, "two"})));
  char buf[256];
  FrameReader reader;
  std::vector<json> got;
  // One read may bring part of a frame or both, so the loop counts whole messages, not reads.
  while (got.size() < 2) {
    ssize_t n = ::read(peer, buf, sizeof buf);
    ASSERT_GT(n, 0);
    reader.append(buf, static_cast<std::size_t>(n));
    while (auto m = reader.next()) got.push_back(*m);
  }
  EXPECT_EQ(got[0], (json{{"open", "BrowseCustomers"}}));
  EXPECT_EQ(got[1], json::array({1, "two"}));
}

TEST_F(ChannelTest, ReceiveWaitsForTheWholeFrameAndKeepsAPartOneAcrossTimeOuts) {
  std::string frame = encodeFrame(json{{"press", "?OK"}});
  // Six bytes are the header and two bytes of the body: the length is known, the frame is not
  // whole.
  write(frame.substr(0, 6));
  EXPECT_FALSE(channel->receive(0ms));
  EXPECT_FALSE(channel->closed());
  write(frame.substr(6) + encodeFrame(json(7)));
  EXPECT_EQ(channel->receive(5s), (json{{"press", "?OK"}}));
  EXPECT_EQ(channel->receive(5s), json(7));
}

// A thread woken for the channel takes what has come and never waits: one read of the
// socket, then only whole frames already read.
TEST_F(ChannelTest, ReceiveNowTakesWhatHasComeWithoutWaiting) {
  EXPECT_FALSE(channel->receiveNow());
  EXPECT_FALSE(channel->closed());
  const std::string third = encodeFrame(json("three"));
  // Two whole frames, then the third's header and the first byte of its body.
  write(encodeFrame(json(1)) + encodeFrame(json{{"two", 2}}) + third.substr(0, 5));
  EXPECT_EQ(channel->receiveNow(), json(1));
  EXPECT_EQ(channel->receiveNow(false), (json{{"two", 2}}));
  write(third.substr(5));
  EXPECT_FALSE(channel->receiveNow(false)) << "the rest is on the socket, not read";
  EXPECT_EQ(channel->receiveNow(), json("three"));
  write(encodeFrame(json("last")));
  ::close(peer);
  peer = -1;
  EXPECT_EQ(channel->receiveNow(), json("last"));
  EXPECT_FALSE(channel->receiveNow());
  EXPECT_TRUE(channel->closed());
}

TEST_F(ChannelTest, PeerClosingClosesTheChannelAfterWhatItSent) {
  write(encodeFrame(json("last")));
  ::close(peer);
  peer = -1;
  EXPECT_EQ(channel->receive(), json("last"));
  EXPECT_FALSE(channel->receive());
  EXPECT_TRUE(channel->closed());
  // The loss must come back as false; a plain write to a closed socket can raise SIGPIPE and end
  // the process.
  EXPECT_FALSE(channel->send(json("anyone?")));
}

TEST_F(ChannelTest, ABadFrameClosesTheChannel) {
  // The length matches the three bytes and the peer stays open, so only the bad JSON can close the
  // channel.
  write(header(3) + "{{{");
  EXPECT_FALSE(channel->receive(5s));
  EXPECT_TRUE(channel->closed());
}

}  // namespace
}  // namespace crv::web
