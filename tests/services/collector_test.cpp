// The development collector itself, spoken to byte by byte over loopback: what it refuses and
// why, slow and surplus clients, and what it writes to the console.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "collector.h"

namespace cupfall::testing {
namespace {

using Clock = std::chrono::steady_clock;

/// A raw TCP connection to the collector.
class Connection {
 public:
  // Takes the port in host byte order. A failure to connect does not throw but shows in
  // connected(). Success only means that the system completed the handshake; the collector may not
  // have accepted the connection yet.
  explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { close(fd_); }
  // A copy would close the same descriptor a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }
  // MSG_NOSIGNAL makes a send to a connection the collector has already closed fail quietly;
  // otherwise SIGPIPE would end the whole test process.
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  /// Tells the collector nothing more comes, as a client that closes early does.
  void closeWrite() { shutdown(fd_, SHUT_WR); }
  /// Everything the collector sends until it closes the connection, or until `limit` passes.
  std::string readUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string text;
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      // With under a millisecond left the cast gives 0, and past the deadline a negative number,
      // which would make poll wait without limit; max turns both into 1 ms. A timeout here just
      // returns to the loop condition.
      if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
      char chunk[4096];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      // Zero is an orderly close and a negative result an error such as a reset; both count as
      // closed. When the limit passes instead, closed_ stays as it was and the text read so far is
      // returned.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }
  /// Whether the collector closed the connection (seen by the last read).
  bool closed() const { return closed_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

/// The status code of an answer, 0 for none.
int statusOf(const std::string& answer) {
  // rfind from position 0 is a prefix test. "HTTP/1.1 " takes 9 characters and the code 3, hence
  // the minimum of 12: "HTTP/1.1 400 Bad Request" gives 400. An empty answer gives 0, so the
  // caller's comparison fails with a message instead of an exception.
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}
// Splits off the headers so that a text looked for in the refusal, such as "Content-Length",
// cannot be found in the answer's own headers. Without a blank line the result is empty.
std::string bodyOf(const std::string& answer) {
  auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

// The base that the field cases alter. access_type has to stay last: the missing-field case cuts
// the form at "&access_type" and would otherwise drop the fields behind it too.
const std::string kGoodForm =
    "cc=US&platform=unknown&package_name=com.vantora.cupfall"
    "&cuid=0123456789abcdef0123456789abcdef&idfv=device-1234&access_type=install";

// Content-Length is always the true byte count of `body`. `extraHeaders` come after it, each
// ending in "\r\n", so a test can add a second, conflicting Content-Length.
std::string post(const std::string& body,
                 const std::string& contentType = "application/x-www-form-urlencoded",
                 const std::string& extraHeaders = "") {
  return "POST /client/access HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" +
         body;
}
/// A request whose headers are given whole (no Content-Length of its own).
std::string postWithHeaders(const std::string& headers, const std::string& body) {
  return "POST /client/access HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}
/// The good form with the field `name` set to `value` (already form-encoded); a new field is
/// added at the end.
std::string withField(const std::string& name, const std::string& value) {
  std::string form = kGoodForm;
  auto at = form.find(name + "=");
  // A match counts only at the start or right after '&', so that a name which ends a longer one is
  // not taken for it: "name=" also occurs inside "package_name=". The form has no idfa, so that
  // field is appended.
  if (at == std::string::npos || (at > 0 && form[at - 1] != '&'))
    return form + "&" + name + "=" + value;
  auto end = form.find('&', at);
  // For cc=JP the match is at 0 and the next '&' at 5, giving "cc=JP" followed by "&platform=..."
  // unchanged. The last field has no '&' after it, so nothing is added back.
  return form.substr(0, at) + name + "=" + value +
         (end == std::string::npos ? "" : form.substr(end));
}

/// Sends `request` whole and returns the answer.
std::string sendWhole(const Collector& collector, const std::string& request) {
  // Every request gets its own connection. Closing the write side lets the collector see at once
  // that a body is shorter than announced, rather than wait for its read timeout, while the answer
  // can still be read. A failed connection gives an empty answer, hence status 0.
  Connection c(collector.port());
  EXPECT_TRUE(c.connected());
  c.send(request);
  c.closeWrite();
  return c.readUntilClosed();
}

struct BadRequest {
  const char* what;
  std::string request;
  int status;
  const char* answerNames;  ///< a text the answer's body contains
};

// All cases go to one collector, so a request that brought it down would show in the cases after
// it, and the single look at the stored reports covers the whole table.
TEST(DevelopmentCollector, RefusesMalformedRequestsAndBadFieldsAndStoresNothing) {
  const std::string nulCrLfEsc[] = {"%00", "%0D", "%0A", "%1B"};
  // The first case announces 10 bytes more than it sends. A length of "000" counts as zero, so the
  // form behind it is ignored and the answer is the same as for an empty body. The cuid cases of
  // 31 and 33 digits sit on either side of the 32 in the good form.
  std::vector<BadRequest> cases = {
      {"body shorter than its Content-Length",
       postWithHeaders("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(kGoodForm.size() + 10) + "\r\n",
                       kGoodForm),
       400, "body ended"},
      {"Content-Length abc",
       postWithHeaders("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: abc\r\n",
                       kGoodForm),
       400, "Content-Length"},
      {"Content-Length 0x10",
       postWithHeaders(
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0x10\r\n",
           kGoodForm),
       400, "Content-Length"},
      {"Content-Length -1",
       postWithHeaders("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: -1\r\n",
                       kGoodForm),
       400, "Content-Length"},
      {"two different Content-Lengths",
       post(kGoodForm, "application/x-www-form-urlencoded", "Content-Length: 3\r\n"), 400,
       "Content-Length"},
      {"an empty body", post(""), 400, "missing field cc"},
      {"Content-Length 0 before a body",
       postWithHeaders("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 000\r\n",
                       kGoodForm),
       400, "missing field cc"},
      {"no Content-Length",
       postWithHeaders("Content-Type: application/x-www-form-urlencoded\r\n", kGoodForm), 411,
       "Content-Length"},
      {"a huge Content-Length",
       postWithHeaders("Content-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: 99999999999999999999999\r\n",
                       kGoodForm),
       413, "too large"},
      {"a chunked body",
       postWithHeaders("Content-Type: application/x-www-form-urlencoded\r\n"
                       "Transfer-Encoding: chunked\r\n",
                       "5\r\ncc=US\r\n0\r\n\r\n"),
       501, "Transfer-Encoding"},
      {"another media type", post(kGoodForm, "text/plain"), 415, "expected"},
      {"another charset", post(kGoodForm, "application/x-www-form-urlencoded; charset=latin-1"),
       415, "utf-8"},
      {"empty cc", post(withField("cc", "")), 400, "field cc is empty"},
      {"empty idfv", post(withField("idfv", "")), 400, "field idfv is empty"},
      {"empty idfa", post(withField("idfa", "")), 400, "field idfa is empty"},
      {"lower-case cc", post(withField("cc", "us")), 400, "field cc"},
      {"a 16,000-letter cc", post(withField("cc", std::string(16000, 'A'))), 400, "field cc"},
      {"cuid in capitals", post(withField("cuid", "0123456789ABCDEF0123456789ABCDEF")), 400,
       "field cuid"},
      {"cuid of 31 digits", post(withField("cuid", "0123456789abcdef0123456789abcde")), 400,
       "field cuid"},
      {"cuid of 33 digits", post(withField("cuid", "0123456789abcdef0123456789abcdef0")), 400,
       "field cuid"},
      {"cuid with a letter past f", post(withField("cuid", "0123456789abcdef0123456789abcdeg")),
       400, "field cuid"},
      {"an unknown platform", post(withField("platform", "windows")), 400, "field platform"},
      {"platform in capitals", post(withField("platform", "Android")), 400, "field platform"},
      {"access_type in capitals", post(withField("access_type", "Install")), 400,
       "field access_type"},
      {"a package name with a space", post(withField("package_name", "com.vantora%20cupfall")), 400,
       "field package_name"},
      {"a package name with an empty part", post(withField("package_name", "com..cupfall")), 400,
       "field package_name"},
      {"a package name of 256 characters", post(withField("package_name", std::string(256, 'a'))),
       400, "field package_name"},
      {"an idfa that is no identifier", post(withField("idfa", "ad-1")), 400, "field idfa"},
      {"an idfv of 129 characters", post(withField("idfv", std::string(129, 'x'))), 400,
       "field idfv"},
      {"an idfv with a line separator", post(withField("idfv", "a%E2%80%A8b")), 400, "field idfv"},
      {"an idfv with DEL", post(withField("idfv", "a%7Fb")), 400, "field idfv"},
      {"an idfv with a C1 control", post(withField("idfv", "a%C2%9Bb")), 400, "field idfv"},
      {"an idfv that is not UTF-8", post(withField("idfv", "a%FFb")), 400, "bad report"},
      {"a field twice", post(kGoodForm + "&cc=JP"), 400, "field cc appears twice"},
      {"a field missing", post(kGoodForm.substr(0, kGoodForm.find("&access_type"))), 400,
       "missing field access_type"},
      {"an unknown field", post(kGoodForm + "&idfz=1"), 400, "unknown field idfz"},
  };
  // Adds 4 x 4 = 16 cases, each putting an escaped control character behind an "x" and expecting
  // the answer to name the field.
  for (const auto& control : nulCrLfEsc) {
    for (const char* field : {"cc", "package_name", "cuid", "idfv"})
      cases.push_back(
          {"a control character in a field", post(withField(field, "x" + control)), 400, field});
  }

  Collector collector;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string answer = sendWhole(collector, c.request);
    EXPECT_EQ(statusOf(answer), c.status) << answer;
    EXPECT_NE(bodyOf(answer).find(c.answerNames), std::string::npos) << answer;
  }
  EXPECT_TRUE(collector.reports().empty());
  // Python prints "Traceback" for an unhandled exception; a refusal has to be a decision of the
  // collector, not the side effect of a crash.
  EXPECT_EQ(collector.log().find("Traceback"), std::string::npos) << collector.log();
  // Still serving, and the good form itself is stored.
  EXPECT_EQ(statusOf(sendWhole(collector, post(kGoodForm))), 200);
  // Also shows that reports() does see stored rows, which gives the empty result above its
  // meaning.
  EXPECT_EQ(collector.reports().size(), 1u);
}

struct GoodRequest {
  const char* what;
  std::string request;
};

// The first three cases send the same form under different headers, so the count at the end also
// proves that equal reports are stored separately and not merged.
TEST(DevelopmentCollector, StoresEveryShapeTheGameSends) {
  const GoodRequest cases[] = {
      {"the game's own header",
       post(kGoodForm, "application/x-www-form-urlencoded; charset=utf-8")},
      {"a media type in capitals", post(kGoodForm, "Application/X-WWW-Form-Urlencoded")},
      {"a charset in capitals",
       post(kGoodForm, "application/x-www-form-urlencoded; Charset=\"UTF-8\"")},
      {"a phone report with its idfa",
       post(withField("platform", "android") + "&idfa=38400000-8cf0-11bd-b23e-10b96e40000d")},
      {"an idfa in capitals",
       post(withField("platform", "ios") + "&idfa=38400000-8CF0-11BD-B23E-10B96E40000D")},
      {"a later report", post(withField("access_type", "access"))},
      {"an idfv with spaces and accents", post(withField("idfv", "id+with+spaces%2Fplus%C3%A9"))},
      {"a package name with - and _",
       post(withField("package_name", "com.vantora-games.cup_fall"))},
      {"another region", post(withField("cc", "JP"))},
  };
  Collector collector;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string answer = sendWhole(collector, c.request);
    EXPECT_EQ(statusOf(answer), 200) << answer;
  }
  auto reports = collector.reports();
  ASSERT_EQ(reports.size(), std::size(cases));
  // Index 6 is the seventh case, as reports come oldest first; a case inserted before it shifts
  // the index. Decoding turns '+' into a space, %2F into '/' and the two UTF-8 bytes %C3%A9 into
  // one letter.
  EXPECT_EQ(reports[6]["idfv"], "id with spaces/plusé");
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A client that sends nothing, or its request a byte at a time, is cut off after the read
// timeout; while the slots are held, a further client is answered 503 at once. The collector
// accepts in order, so the first two connections hold the slots when the third arrives.
TEST(DevelopmentCollector, SlowClientsAreCutOffAndSurplusClientsAreTurnedAway) {
  Collector collector({.args = {"--read-timeout", "1", "--max-connections", "2"}});
  // Taken before the connections are opened, so the measured times can only come out too long,
  // which is the strict side for the upper bounds below.
  auto start = Clock::now();
  Connection silent(collector.port());
  Connection dribbling(collector.port());
  ASSERT_TRUE(silent.connected() && dribbling.connected());

  // Has to run before the one-second read timeout frees a slot; both earlier connections have sent
  // nothing so far.
  std::string busy = sendWhole(collector, post(kGoodForm));
  EXPECT_EQ(statusOf(busy), 503) << busy;

  std::atomic<bool> stop = false;
  // The thread uses `dribbling` and `stop` by reference, so it must be joined before they go. No
  // ASSERT may stand between here and the join: an early return would destroy a running thread
  // object, which ends the process.
  std::thread dribbler([&] {
    for (char c : post(kGoodForm)) {
      if (stop) break;
      // Bytes come far more often than once a second, so a timeout that started afresh with each
      // byte would never cut this client off.
      dribbling.send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // The limit of 6 s lies above the 5 s bound, so a connection that is never cut off fails on time
  // as well as on closed().
  silent.readUntilClosed(std::chrono::seconds(6));
  double silentCut = secondsSince(start);
  dribbling.readUntilClosed(std::chrono::seconds(6));
  double dribblingCut = secondsSince(start);
  stop = true;
  dribbler.join();
  EXPECT_TRUE(silent.closed());
  EXPECT_TRUE(dribbling.closed()) << "a byte every 100 ms does not keep the connection";
  // Sent whole, the dribbled request would take over 20 s; slack for a loaded machine.
  EXPECT_LT(silentCut, 5.0);
  EXPECT_LT(dribblingCut, 5.0);

  EXPECT_EQ(statusOf(sendWhole(collector, post(kGoodForm))), 200) << "the slots are free again";
  // Only the last request is stored; neither the one turned away nor the dribbled one left a
  // report.
  EXPECT_EQ(collector.reports().size(), 1u);
}

TEST(DevelopmentCollector, TheConsoleGetsRequestBytesEscaped) {
  // The first request's text is split after \x9b because a hex escape takes in all hex digits that
  // follow, and "31" would become part of it.
  Collector collector;
  // A title change, a bell, a screen clear and an 8-bit control sequence introducer.
  sendWhole(collector,
            "POST /\x1b]0;owned\x07/\x1b[2J\x9b"
            "31m HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
  sendWhole(collector, "G\x1b[2JET / HTTP/1.0\r\n\r\n");  // a method it does not know
  // The form decodes to an escape character and "[2J", so this one tests a field value where the
  // others test the request line.
  sendWhole(collector, post(withField("idfv", "%1B%5B2J")));

  // The order matters: the checks after the loop take index 0 as the collector's stderr.
  std::string consoleOutputs[] = {collector.log(), collector.dumpText("attempts"),
                                  collector.dumpText("list")};
  for (const auto& text : consoleOutputs) {
    SCOPED_TRACE(text);
    for (char c : text) {
      // Where char is signed, 0x9b would be -101 and the failure message would print that instead
      // of 155.
      auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f))
          << "raw byte " << static_cast<int>(byte);
    }
  }
  // The doubled backslashes look for the escape written out as visible characters. This proves
  // that the bytes were logged and not dropped; an empty log would pass the loop above.
  EXPECT_NE(consoleOutputs[0].find("\\x1b]0;owned\\x07"), std::string::npos);
  EXPECT_NE(consoleOutputs[0].find("\\x9b"), std::string::npos);
}

struct HostCase {
  const char* host;
  bool warned;
};

TEST(DevelopmentCollector, WarnsWhenListeningBeyondLoopback) {
  const HostCase cases[] = {
      {"127.0.0.1", false}, {"127.0.0.2", false}, {"localhost", false},
      {"::1", false},       {"0.0.0.0", true},    {"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    Collector collector({.args = {"--host", c.host}});
    // The constructor returns once the address line has come on stdout, so the warning has to be
    // on stderr before that line for this read to find it.
    bool warned = collector.log().find("not a loopback address") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << collector.log();
  }
}

TEST(DevelopmentCollector, HelpSaysItIsADevelopmentTool) {
  std::string command =
      "python3 '" + std::string(CUPFALL_SOURCE_DIR) + "/tools/access-collector.py' serve --help";
  std::string text;
  FILE* p = popen(command.c_str(), "r");
  char chunk[4096];
  // The test of `p` keeps a failed popen out of fread; the ASSERT below then reports it. Reading
  // to the end before pclose lets the child write all its text.
  for (std::size_t n; p && (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
    text.append(chunk, n);
  ASSERT_TRUE(p);
  // pclose returns the wait status, which is 0 only if the command exited normally with code 0.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_NE(text.find("development tool"), std::string::npos) << text;
  EXPECT_NE(text.find("no authentication"), std::string::npos) << text;
  EXPECT_NE(text.find("--read-timeout"), std::string::npos) << text;
}

}  // namespace
}  // namespace cupfall::testing
