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
    FrameReader text_reader;
    text_reader.append(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(text_reader.nextText(), FrameError) << c.what;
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
    if (peer >= 0) ::close(peer);
  }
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
  write(frame.substr(0, 6));
  EXPECT_FALSE(channel->receive(0ms));
  EXPECT_FALSE(channel->closed());
  write(frame.substr(6) + encodeFrame(json(7)));
  EXPECT_EQ(channel->receive(5s), (json{{"press", "?OK"}}));
  EXPECT_EQ(channel->receive(5s), json(7));
}

TEST_F(ChannelTest, PeerClosingClosesTheChannelAfterWhatItSent) {
  write(encodeFrame(json("last")));
  ::close(peer);
  peer = -1;
  EXPECT_EQ(channel->receive(), json("last"));
  EXPECT_FALSE(channel->receive());
  EXPECT_TRUE(channel->closed());
  EXPECT_FALSE(channel->send(json("anyone?")));
}

TEST_F(ChannelTest, ABadFrameClosesTheChannel) {
  write(header(3) + "{{{");
  EXPECT_FALSE(channel->receive(5s));
  EXPECT_TRUE(channel->closed());
}

}  // namespace
}  // namespace crv::web
