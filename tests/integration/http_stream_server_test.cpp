// The loopback HTTP file server of the test fixtures, and the picture check.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"

using testsupport::HttpStreamServer;

namespace {

// Sends one raw request to 127.0.0.1:port and answers the whole response; empty when the
// connection is refused.
std::string exchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The 5 s receive timeout bounds the read loop below, so a server that never closes the
  // connection still lets the call return with whatever had arrived.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  std::string response;
  // A refused connect leaves the response empty, and the stop and lifetime tests take that empty
  // string as the sign that nothing is listening.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    // Reads until recv returns 0 (the peer closed) or a negative value (error or timeout), so a
    // complete response depends on the server closing after each reply.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) response.append(buf, n);
  }
  ::close(fd);
  return response;
}

std::string body(const std::string& response) {
  const auto end = response.find("\r\n\r\n");
  // Skips the four bytes of the blank line that ends the headers, so "...\r\n\r\nabc" gives "abc",
  // and a response with no blank line gives "".
  return end == std::string::npos ? "" : response.substr(end + 4);
}

class HttpStreamServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "digits.ts") << content;
    server.start();
  }
  void TearDown() override {
    server.stop();
    std::filesystem::remove_all(dir);
  }
  std::string get(const std::string& path, const std::string& headers = "",
                  const std::string& method = "GET") {
    // The trailing "\r\n" makes the blank line that ends the header block, so any extra headers
    // passed in must each end in "\r\n" themselves.
    return exchange(server.port(), method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                       headers + "\r\n");
  }

  const std::string content = "0123456789abcdefghij";  // 20 bytes
  // The process id in the name keeps test processes that run at the same time from sharing one
  // directory.
  std::filesystem::path dir = std::filesystem::path(QUILLORA_TEST_WORK_DIR) /
                              ("http-server-" + std::to_string(::getpid()));
  // Declared after dir, so dir is already initialised when the server is constructed from it,
  // since members are built in declaration order.
  HttpStreamServer server{dir};
};

TEST_F(HttpStreamServerTest, ServesFilesWithByteRanges) {
  struct Case {
    const char* range;
    const char* status;
    const char* contentRange;
    const char* body;
  };
  const Case cases[] = {
      {nullptr, "HTTP/1.1 200 OK", nullptr, "0123456789abcdefghij"},
      {"bytes=0-9", "HTTP/1.1 206 Partial Content", "bytes 0-9/20", "0123456789"},
      {"bytes=15-", "HTTP/1.1 206 Partial Content", "bytes 15-19/20", "fghij"},
      {"bytes=-3", "HTTP/1.1 206 Partial Content", "bytes 17-19/20", "hij"},
      {"bytes=18-100", "HTTP/1.1 206 Partial Content", "bytes 18-19/20", "ij"},
      {"bytes=20-", "HTTP/1.1 416 Range Not Satisfiable", "bytes */20", ""},
      {"bytes=5-2", "HTTP/1.1 416 Range Not Satisfiable", "bytes */20", ""},
  };
  for (const auto& c : cases) {
    const auto response =
        get("/digits.ts", c.range ? std::string("Range: ") + c.range + "\r\n" : "");
    // The status line is everything before the first CRLF; the streamed text names the failing
    // range, or "-" for the plain request.
    EXPECT_EQ(response.substr(0, response.find("\r\n")), c.status) << (c.range ? c.range : "-");
    if (c.contentRange) {
      EXPECT_NE(response.find(std::string("Content-Range: ") + c.contentRange), std::string::npos)
          << c.range;
    }
    EXPECT_EQ(body(response), c.body) << (c.range ? c.range : "-");
  }
  const auto head = get("/digits.ts", "", "HEAD");
  EXPECT_NE(head.find("Content-Length: 20\r\n"), std::string::npos);
  EXPECT_NE(head.find("Accept-Ranges: bytes\r\n"), std::string::npos);
  EXPECT_EQ(body(head), "");
  // Seven range cases plus the HEAD request make the eight.
  EXPECT_EQ(server.requestCount(), 8);
}

TEST_F(HttpStreamServerTest, RefusesWhatItDoesNotServe) {
  EXPECT_EQ(get("/missing.ts").substr(0, 22), "HTTP/1.1 404 Not Found");
  // A path that climbs out of the served directory is expected to get the same 404 as a missing
  // file.
  EXPECT_EQ(get("/../digits.ts").substr(0, 22), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(get("/digits.ts", "", "POST").substr(0, 12), "HTTP/1.1 405");
  EXPECT_EQ(server.urlFor("digits.ts"),
            "http://127.0.0.1:" + std::to_string(server.port()) + "/digits.ts");
}

TEST_F(HttpStreamServerTest, StoppedServerAndClosedPortRefuseConnections) {
  const int port = server.port();
  server.stop();
  EXPECT_EQ(exchange(port, "GET /digits.ts HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(exchange(HttpStreamServer::closedPort(), "GET / HTTP/1.1\r\n\r\n"), "");
}

TEST(HttpStreamServerLifetime, StopsServingAfterItsLifetime) {
  HttpStreamServer server(QUILLORA_TEST_WORK_DIR, std::chrono::seconds(1),
                          std::chrono::milliseconds(100));
  server.start();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool refused = false;
  // Polls every 50 ms until a connection is refused, and gives up after 5 s so that a server that
  // keeps serving fails the test rather than hanging it.
  while (!refused && std::chrono::steady_clock::now() < giveUp) {
    refused = exchange(server.port(), "GET / HTTP/1.1\r\n\r\n").empty();
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(refused);
}

TEST(PictureCheck, TellsBlackFromAPicture) {
  using platform::quartz::Image;
  auto filled = [](std::uint32_t pixel, int lit) {
    // Builds a 10x10 image of one colour whose first `lit` pixels are overwritten with an orange,
    // non-black value.
    Image image{10, 10, std::vector<std::uint32_t>(100, pixel)};
    for (int i = 0; i < lit; ++i) image.pixels[i] = 0x00ff8000;
    return image;
  };
  EXPECT_FALSE(testsupport::isNotBlack(Image{}));
  EXPECT_FALSE(testsupport::isNotBlack(filled(0x00000000, 0)));
  EXPECT_FALSE(testsupport::isNotBlack(filled(0xff101010, 0)));  // dark, alpha ignored
  EXPECT_FALSE(testsupport::isNotBlack(filled(0x00000000, 9)));
  // Together with the case above, this places the boundary between 9 and 10 lit pixels out of 100.
  EXPECT_TRUE(testsupport::isNotBlack(filled(0x00000000, 10)));
  EXPECT_TRUE(testsupport::isNotBlack(filled(0x00ffffff, 0)));
}

}  // namespace
