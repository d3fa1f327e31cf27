// The HTTP client against the development collector on loopback: the form arrives as a standard
// form parser reads it, failures are flagged, and completions come on the main thread.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../services/canned_server.h"
#include "../../services/collector.h"
#include "platform/core/world.h"
#include "platform/net/http_client.h"

namespace cupfall::testing {
namespace {

// Fixture that plays the main loop for the client: completions are delivered through the world's
// main thread queue, so a test that doesn't step the world gets no answer.
class Http : public ::testing::Test {
 protected:
  /// Posts and steps the world until the answer is in.
  cf::HttpResponse post(const std::string& url, std::vector<cf::FormField> form,
                        double timeout = 2) {
    std::optional<cf::HttpResponse> answer;
    std::thread::id answeredOn;
    // Declared after the locals that the callback captures by reference, so it is destroyed first
    // and a late completion can't write to an answer that is gone.
    auto token = client.postForm({url, std::move(form), timeout}, [&](const cf::HttpResponse& r) {
      answer = r;
      answeredOn = std::this_thread::get_id();
    });
    // 2000 rounds of at least 2 ms wait 4 s or more, longer than the default timeout of 2 s, so a
    // timed-out request still reports back before the loop gives up.
    for (int i = 0; i < 2000 && !answer; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      world.step(0.016f);
    }
    EXPECT_TRUE(answer.has_value());
    // A default thread id equals no running thread's, so this fails as well when no answer came.
    EXPECT_EQ(answeredOn, std::this_thread::get_id()) << "completions run on the main thread";
    // The expectations above don't stop the test, so a missing answer gives a default response
    // here where value() would throw.
    return answer.value_or(cf::HttpResponse{});
  }

  cf::World world;
  // Built from the world's queue, so it must stay declared after world; it is then also destroyed
  // before it.
  cf::HttpClient client{world.mainThread()};
};

TEST_F(Http, FormFieldsArriveInOrderAndDecodedAsAFormParserReadsThem) {
  Collector collector;
  auto r = post(collector.url(), {{"cc", "US"},
                                  {"platform", "unknown"},
                                  {"package_name", "com.example.app"},
                                  {"cuid", "0123456789abcdef0123456789abcdef"},
                                  {"idfv", "id with spaces+plus/é&b=c"},
                                  {"access_type", "install"}});
  EXPECT_FALSE(r.networkError);
  EXPECT_FALSE(r.httpError);
  EXPECT_EQ(r.responseCode, 200);
  auto reports = collector.reports();
  // Has to be an ASSERT: with no report, the indexing below would read past the end.
  ASSERT_EQ(reports.size(), 1u);
  // A form parser turns a bare plus into a space and splits at &, so this value survives only if
  // those characters were sent escaped.
  EXPECT_EQ(reports[0]["idfv"], "id with spaces+plus/é&b=c");
  EXPECT_EQ(reports[0]["field_order"], "cc,platform,package_name,cuid,idfv,access_type");
}

TEST_F(Http, EncodesEveryReservedCharacter) {
  // Names are escaped like values, a space becomes %20 and not a plus, and an empty value keeps
  // its equals sign.
  EXPECT_EQ(cf::HttpClient::encodeForm({{"a b", "x&y=z"}, {"k", ""}}), "a%20b=x%26y%3Dz&k=");
}

TEST_F(Http, AnErrorStatusIsAnHttpErrorWithItsCode) {
  Collector collector("500");
  auto r = post(collector.url(), {{"cc", "US"}});
  // The two flags are kept apart: a status that arrived, even 500, is not a network error.
  EXPECT_FALSE(r.networkError);
  EXPECT_TRUE(r.httpError);
  EXPECT_EQ(r.responseCode, 500);
}

TEST_F(Http, OnlyATwoHundredAnswerIsASuccess) {
  struct Case {
    const char* status;
    const char* headers;
    bool success;
  };
  const Case cases[] = {
      {"200 OK", "", true},
      {"204 No Content", "", true},
      {"299 Unusual", "", true},
      // Redirects are not followed, so the form never reached its collector.
      {"301 Moved Permanently", "Location: http://127.0.0.1:1/elsewhere\r\n", false},
      {"302 Found", "Location: http://127.0.0.1:1/elsewhere\r\n", false},
      {"304 Not Modified", "", false},
      {"399 Unusual", "", false},
      {"404 Not Found", "", false},
      {"503 Service Unavailable", "", false},
  };
  for (const Case& c : cases) {
    // A fresh server for each case, so its request count covers this case alone and a followed
    // redirect can't hide among earlier requests.
    CannedServer server(c.status, c.headers, 0);
    auto r = post(server.url(), {{"cc", "US"}});
    EXPECT_FALSE(r.networkError) << c.status;
    EXPECT_EQ(r.httpError, !c.success) << c.status;
    // stol stops at the first character that isn't a digit, so "204 No Content" gives 204.
    EXPECT_EQ(r.responseCode, std::stol(c.status)) << c.status;
    EXPECT_EQ(server.requests(), 1) << c.status << ": no redirect followed";
  }
}

TEST_F(Http, AHugeBodyIsReadOnlyUpToItsBound) {
  constexpr std::size_t kFiftyMegabytes = 50u << 20;
  struct Case {
    const char* status;
    bool success;
  };
  for (const Case& c : {Case{"200 OK", true}, Case{"302 Found", false}}) {
    CannedServer server(c.status, "", kFiftyMegabytes);
    // Posts by hand because the helper has no way to set maxBodyBytes. The loop below waits at
    // least 5000 * 2 ms = 10 s, matching the timeout given here.
    cf::HttpRequest request{server.url(), {{"cc", "US"}}, 10};
    request.maxBodyBytes = 4096;
    std::optional<cf::HttpResponse> answer;
    auto token = client.postForm(request, [&](const cf::HttpResponse& r) { answer = r; });
    for (int i = 0; i < 5000 && !answer; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      world.step(0.016f);
    }
    ASSERT_TRUE(answer) << c.status;
    EXPECT_EQ(answer->body.size(), 4096u) << c.status;
    EXPECT_TRUE(answer->bodyCut) << c.status;
    EXPECT_FALSE(answer->networkError) << c.status << ": the status line was answered";
    // Cutting the body leaves the verdict to the status: a cut 200 is still a success and a cut
    // 302 still an HTTP error.
    EXPECT_EQ(answer->httpError, !c.success) << c.status;
    // The rest was never read: at most what the loopback's socket buffers hold was sent.
    EXPECT_LT(server.bodyBytesSent(), kFiftyMegabytes / 2) << c.status;
  }
  // A body within the bound (64 KiB unless told) is kept whole.
  CannedServer small("200 OK", "", 4096);
  auto r = post(small.url(), {{"cc", "US"}});
  EXPECT_EQ(r.body.size(), 4096u);
  EXPECT_FALSE(r.bodyCut);
}

TEST_F(Http, TimeoutsBelowAMillisecondStillEnd) {
  // Rounded down to 0 ms they would mean no timeout at all in the HTTP library.
  Collector hang("hang");
  // 0.0004 s is 0.4 ms, which rounds down to 0, and 0.0 is 0 from the start. A request without a
  // timeout would hang on this server until the helper gives up after 4 s or more, past the 3 s
  // allowed below.
  for (double timeout : {0.0004, 0.0}) {
    auto start = std::chrono::steady_clock::now();
    auto r = post(hang.url(), {{"cc", "US"}}, timeout);
    EXPECT_TRUE(r.networkError) << timeout;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << timeout;
  }
}

TEST_F(Http, NoAnswerADroppedConnectionAndARefusalAreNetworkErrors) {
  Collector hang("hang");
  Collector drop("drop");
  std::string refused;
  {
    // Lives just long enough to yield a URL; once it is destroyed nothing listens on that port,
    // and connecting is refused.
    Collector gone;
    refused = gone.url();
  }
  auto start = std::chrono::steady_clock::now();
  auto timedOut = post(hang.url(), {{"cc", "US"}}, 0.3);
  EXPECT_TRUE(timedOut.networkError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  for (const auto& url : {drop.url(), refused}) {
    auto r = post(url, {{"cc", "US"}});
    EXPECT_TRUE(r.networkError) << url;
    // No status line was received, so there is no code to report and it stays 0.
    EXPECT_EQ(r.responseCode, 0) << url;
  }
}

TEST_F(Http, OnlyHttpAndHttpsAreAccepted) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://a", "not a url"}) {
    // The helper also expects an answer, so a rejected URL must still complete through the queue
    // on the main thread, not fail silently.
    auto r = post(url, {});
    EXPECT_TRUE(r.networkError) << url;
  }
  EXPECT_EQ(client.requestsSent(), 0) << "nothing reached the network";
}

TEST_F(Http, AnEndedTokenDropsTheCompletion) {
  Collector collector;
  bool called = false;
  {
    // The token ends with this block, right after posting, while the request may still be under
    // way.
    auto token = client.postForm({collector.url(), {{"cc", "US"}}, 2},
                                 [&](const cf::HttpResponse&) { called = true; });
  }
  // Steps for at least 0.4 s, time for a loopback answer to arrive, so that a completion that
  // wasn't dropped would get its chance to run.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    world.step(0.016f);
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace cupfall::testing
