// The daily access report against the real development collector on loopback.

#include "canned_server.h"
#include "collector.h"
#include "platform/net/http_client.h"
#include "platform/net/md5.h"
#include "services/saved_keys.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

class AccessReport : public ServicesFixture {
 protected:
  /// A run: a new world over the same store, the package started by the first-scene hook.
  /// A collector that answers gets seconds to do it: under the sanitizers on a busy machine
  /// half a second was once too short, and the timed-out try was sent again.
  void run(const std::string& url, const std::string& platform = "desktop",
           std::function<void(Vantora::PublisherSettings&)> adjust = {},
           double timeoutSeconds = 5) {
    makeWorld([&](Vantora::PublisherRuntimeOptions& o) {
      o.settings.set("platform", platform);
      // Phone builds take their https endpoint from the settings; tests point it at loopback.
      o.settings.accessReportUrl = url;
      o.settings.developmentReportUrl = url;
      o.settings.reportTimeoutSeconds = timeoutSeconds;
      o.accessReport = true;
      if (adjust) adjust(o.settings);
    });
    orvane().AfterSceneLoad();
  }
  bool reported() const { return store.hasKey(Vantora::keys::kLastAccessDate); }
  cf::HttpClient& http() { return *world->service<cf::HttpClient>(); }
  /// Steps until the report has ended (succeeded or given up).
  void finish() {
    steps(2);  // the advertising-identifier answer comes in the next frame
    ASSERT_TRUE(stepUntil([&] { return !orvane().accessorPart()->inFlight(); }));
  }
  int logged(const std::string& text) const {
    int n = 0;
    for (const auto& line : log.lines())
      n += line.text.rfind(text, 0) == 0;
    return n;
  }
};

TEST_F(AccessReport, FirstRunInstallsThenOncePerUtcDayThenAccess) {
  Collector collector;
  run(collector.url());
  finish();
  auto reports = collector.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["access_type"], "install");
  EXPECT_EQ(reports[0]["platform"], "unknown");
  EXPECT_EQ(reports[0]["package_name"], "com.vantora.cupfall");
  EXPECT_EQ(reports[0]["idfv"], "device-1234");
  EXPECT_EQ(reports[0]["cuid"], store.getString(Vantora::keys::kCustomUserId));
  EXPECT_EQ(logged("[ORVANE] SUCCESSFUL: 200"), 1);
  EXPECT_EQ(store.getString(Vantora::keys::kLastAccessDate), "2026-03-14");

  // The same UTC day: nothing is sent, even late in the local evening (23:30 local is 21:30 UTC).
  clock.setLocal({2026, 3, 14, 23, 30, 0, 0});
  run(collector.url());
  steps(20);
  EXPECT_EQ(collector.attempts().size(), 1u);

  // 01:30 local on the 15th is still the 14th in UTC: no report yet.
  clock.setLocal({2026, 3, 15, 1, 30, 0, 0});
  run(collector.url());
  steps(20);
  EXPECT_EQ(collector.attempts().size(), 1u);

  // The next UTC day: one report, now "access".
  clock.setLocal({2026, 3, 15, 9, 0, 0, 0});
  run(collector.url());
  finish();
  reports = collector.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]["access_type"], "access");
  EXPECT_EQ(store.getString(Vantora::keys::kLastAccessDate), "2026-03-15");
}

TEST_F(AccessReport, FormHasSixFieldsWithoutTrackingAndIdfaLastWithIt) {
  Collector collector;
  run(collector.url());
  finish();
  run(collector.url(), "android", [](Vantora::PublisherSettings& s) {
    s.advertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    s.trackingAllowed = true;
  });
  clock.set(clock.utcNow() + cf::kTicksPerDay);
  run(collector.url(), "android", [](Vantora::PublisherSettings& s) {
    s.advertisingId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    s.trackingAllowed = true;
  });
  finish();
  auto reports = collector.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0]["field_order"], "cc,platform,package_name,cuid,idfv,access_type");
  EXPECT_TRUE(reports[0]["idfa"].is_null());
  EXPECT_EQ(store.getInt(Vantora::keys::kTrackingEnabled, -1), 1);
  EXPECT_EQ(reports[1]["field_order"], "cc,platform,package_name,cuid,idfv,access_type,idfa");
  EXPECT_EQ(reports[1]["idfa"], "38400000-8cf0-11bd-b23e-10b96e40000d");
  EXPECT_EQ(reports[1]["platform"], "android");
  EXPECT_EQ(reports[1]["cc"], "US");
}

TEST_F(AccessReport, ServerDownMakesElevenAttemptsOnAPhoneOneSecondApart) {
  std::string url;
  {
    Collector gone;  // a loopback port that was free a moment ago and is closed now
    url = gone.url();
  }
  run(url, "android");
  std::vector<double> attemptTimes;
  int seen = 0;
  ASSERT_TRUE(stepUntil([&] {
    if (http().requestsSent() > seen) {
      seen = http().requestsSent();
      attemptTimes.push_back(world->time().realtime);
    }
    return !orvane().accessorPart()->inFlight();
  }));
  EXPECT_EQ(http().requestsSent(), 11);
  EXPECT_EQ(logged("[ORVANE] ERROR: 0"), 10) << "the 11th failure ends silently";
  EXPECT_FALSE(reported());
  for (std::size_t i = 1; i < attemptTimes.size(); ++i)
    EXPECT_GE(attemptTimes[i] - attemptTimes[i - 1], 1.0 - 1e-6) << "retry " << i;

  // Desktop builds: the first try and one retry.
  run(url, "desktop");
  finish();
  EXPECT_EQ(http().requestsSent(), 2);
  EXPECT_FALSE(reported());
}

struct Misbehaviour {
  const char* answer;
  const char* platform;
  int attempts;
  const char* errorLine;
  double timeoutSeconds;  ///< short where the timeout is what ends a try
};

TEST_F(AccessReport, FailingServersAreRetriedAndNothingIsStored) {
  const Misbehaviour cases[] = {
      {"500", "android", 11, "[ORVANE] ERROR: 500", 5},
      {"hang", "desktop", 2, "[ORVANE] ERROR: 0", 0.5},  // answers nothing: the timeout ends it
      {"drop", "desktop", 2, "[ORVANE] ERROR: 0", 5},    // closes the connection without an answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    log.clear();
    Collector collector(c.answer);
    run(collector.url(), c.platform, {}, c.timeoutSeconds);
    finish();
    EXPECT_EQ(collector.attempts().size(), static_cast<std::size_t>(c.attempts));
    EXPECT_EQ(logged(c.errorLine), c.attempts - 1);
    EXPECT_EQ(logged("[ORVANE] SUCCESSFUL"), 0);
    EXPECT_FALSE(reported());
    EXPECT_TRUE(collector.reports().empty());
  }
  // The next run with the server back still reports the installation.
  Collector collector;
  run(collector.url());
  finish();
  ASSERT_EQ(collector.reports().size(), 1u);
  EXPECT_EQ(collector.reports()[0]["access_type"], "install");
}

TEST_F(AccessReport, ARedirectIsAFailureAndAHugeAnswerCostsOnlyItsStatus) {
  {
    // Redirects are not followed: the report never reached a collector.
    CannedServer redirect("302 Found", "Location: http://127.0.0.1:1/client/access\r\n", 0);
    run(redirect.url());
    finish();
    EXPECT_EQ(redirect.requests(), 2) << "retried as any failure";
    EXPECT_EQ(logged("[ORVANE] ERROR: 302"), 1);
    EXPECT_EQ(logged("[ORVANE] SUCCESSFUL"), 0);
    EXPECT_FALSE(reported());
  }
  // A 2xx answer with a 50 MB body: delivered, and the body is not read on.
  CannedServer huge("200 OK", "", 50u << 20);
  run(huge.url());
  finish();
  EXPECT_EQ(huge.requests(), 1);
  EXPECT_EQ(logged("[ORVANE] SUCCESSFUL: 200"), 1);
  EXPECT_TRUE(reported());
  EXPECT_LT(huge.bodyBytesSent(), (50u << 20) / 2);
}

TEST_F(AccessReport, AnEarlyUserIdReadAndTheSceneHookPostOnce) {
  Collector collector("hang");
  makeWorld([&](Vantora::PublisherRuntimeOptions& o) {
    o.settings.developmentReportUrl = collector.url();
    o.settings.reportTimeoutSeconds = 0.5;
    o.accessReport = true;
  });
  orvane().CustomUserID();    // the ad wrapper reads the user id while the scene loads
  orvane().AfterSceneLoad();  // then the engine's first-scene hook runs
  steps(1);
  finish();
  EXPECT_EQ(collector.attempts().size(), 2u) << "one report: the first try and its one retry";
}

// An installation built for tests: a collector listens, yet nothing reaches it, and the user id
// the SDKs receive is made all the same.
TEST_F(AccessReport, AnInstallationThatDoesNotAskPostsNothing) {
  Collector collector;
  makeWorld([&](Vantora::PublisherRuntimeOptions& o) {
    o.settings.developmentReportUrl = collector.url();
    o.settings.accessReportUrl = collector.url();
    o.settings.set("platform", "android");
  });
  orvane().AfterSceneLoad();
  steps(20);
  EXPECT_FALSE(orvane().accessorPart()->inFlight());
  EXPECT_EQ(http().requestsSent(), 0);
  EXPECT_TRUE(collector.attempts().empty());
  EXPECT_FALSE(reported());
  EXPECT_EQ(orvane().CustomUserID().size(), 32u);
}

// A second start while the advertising identifier is being asked for: the first answer goes to
// nobody (its asker is gone), the second one makes the identifiers ready.
TEST_F(AccessReport, AnIdentifierAnswerForAReplacedAskerReachesNobody) {
  makeWorld([](Vantora::PublisherRuntimeOptions& o) { o.settings.advertisingId = "ad-1"; });
  orvane().initialize();
  orvane().initialize();
  EXPECT_EQ(world->mainThread().pending(), 2u) << "both answers are on their way";
  steps(1);
  ASSERT_TRUE(orvane().IsReadyToAccess());
  EXPECT_EQ(orvane().identifierPart()->ForAdvertising(), "ad-1");
}

TEST_F(AccessReport, ADateStoredInAnotherFormatCountsAsNotYetReported) {
  Collector collector;
  store.setString(Vantora::keys::kLastAccessDate, "3/14/2026");
  run(collector.url());
  finish();
  ASSERT_EQ(collector.reports().size(), 1u);
  EXPECT_EQ(collector.reports()[0]["access_type"], "access");
}

TEST_F(AccessReport, CustomUserIdIsMadeOnceFromDeviceIdAndTime) {
  makeWorld();
  std::string expected = cf::md5Hex("device-1234" + std::to_string(clock.unixSeconds()));
  EXPECT_EQ(orvane().CustomUserID(), expected);
  EXPECT_EQ(expected.size(), 32u);
  makeWorld([](Vantora::PublisherRuntimeOptions& o) { o.settings.deviceId = "another-device"; });
  EXPECT_EQ(orvane().CustomUserID(), expected) << "a stored id never changes";
}

}  // namespace
}  // namespace cupfall::testing
