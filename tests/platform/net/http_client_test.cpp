// The HTTP client against the development collector on loopback: the form arrives as a standard
// form parser reads it, failures are flagged, and completions come on the main thread.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../services/collector.h"
#include "platform/core/world.h"
#include "platform/net/http_client.h"

namespace cupfall::testing {
namespace {

class Http : public ::testing::Test {
 protected:
  /// Posts and steps the world until the answer is in.
  cf::HttpResponse post(const std::string& url, std::vector<cf::FormField> form,
                        double timeout = 2) {
    std::optional<cf::HttpResponse> answer;
    std::thread::id answeredOn;
    auto token = client.postForm({url, std::move(form), timeout}, [&](const cf::HttpResponse& r) {
      answer = r;
      answeredOn = std::this_thread::get_id();
    });
    for (int i = 0; i < 2000 && !answer; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      world.step(0.016f);
    }
    EXPECT_TRUE(answer.has_value());
    EXPECT_EQ(answeredOn, std::this_thread::get_id()) << "completions run on the main thread";
    return answer.value_or(cf::HttpResponse{});
  }

  cf::World world;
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
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["idfv"], "id with spaces+plus/é&b=c");
  EXPECT_EQ(reports[0]["field_order"], "cc,platform,package_name,cuid,idfv,access_type");
}

TEST_F(Http, EncodesEveryReservedCharacter) {
  EXPECT_EQ(cf::HttpClient::encodeForm({{"a b", "x&y=z"}, {"k", ""}}), "a%20b=x%26y%3Dz&k=");
}

TEST_F(Http, AnErrorStatusIsAnHttpErrorWithItsCode) {
  Collector collector("500");
  auto r = post(collector.url(), {{"cc", "US"}});
  EXPECT_FALSE(r.networkError);
  EXPECT_TRUE(r.httpError);
  EXPECT_EQ(r.responseCode, 500);
}

TEST_F(Http, NoAnswerADroppedConnectionAndARefusalAreNetworkErrors) {
  Collector hang("hang");
  Collector drop("drop");
  std::string refused;
  {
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
    EXPECT_EQ(r.responseCode, 0) << url;
  }
}

TEST_F(Http, OnlyHttpAndHttpsAreAccepted) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://a", "not a url"}) {
    auto r = post(url, {});
    EXPECT_TRUE(r.networkError) << url;
  }
  EXPECT_EQ(client.requestsSent(), 0) << "nothing reached the network";
}

TEST_F(Http, AnEndedTokenDropsTheCompletion) {
  Collector collector;
  bool called = false;
  {
    auto token = client.postForm({collector.url(), {{"cc", "US"}}, 2},
                                 [&](const cf::HttpResponse&) { called = true; });
  }
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    world.step(0.016f);
  }
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace cupfall::testing
