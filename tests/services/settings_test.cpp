// The publisher's settings: the shipped file, overrides, and errors that name file and field.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/scene/data_value.h"
#include "services/publisher_settings.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;

// Tests that need a file write their own publisher.json into a temporary directory. The process id
// in its name keeps test processes running at the same time out of each other's files; within one
// process the tests run in turn and reuse the same path.
class Settings : public ::testing::Test {
 protected:
  // Replaces any earlier file, so a loop over cases can call it again and again. The stream is a
  // temporary, closed and flushed at the end of its statement, so the file is complete before its
  // path is returned.
  std::string write(const std::string& body) {
    fs::create_directories(dir);
    std::ofstream(dir / "publisher.json") << body;
    return (dir / "publisher.json").string();
  }
  // Also runs after tests that wrote nothing: removing a directory that does not exist is no
  // error.
  ~Settings() override { fs::remove_all(dir); }
  fs::path dir = fs::temp_directory_path() / ("cupfall-settings-" + std::to_string(::getpid()));
};

// Compares the shipped JSON with a default-constructed PublisherSettings, so a value changed in
// only one of the two fails here. Only the fields listed below are held to this.
TEST_F(Settings, TheShippedFileHoldsTheDocumentedDefaults) {
  auto file = Vantora::loadPublisherSettings(std::string(CUPFALL_SOURCE_DIR) +
                                             "/assets/settings/publisher.json");
  Vantora::PublisherSettings defaults;
  EXPECT_EQ(file.adSdkKey, defaults.adSdkKey);
  EXPECT_EQ(file.adSdkKey.size(), 86u);
  EXPECT_EQ(file.adUnitIds.interstitialAdUnitId(), defaults.adUnitIds.interstitialAdUnitId());
  EXPECT_EQ(file.developmentReportUrl, defaults.developmentReportUrl);
  EXPECT_EQ(file.accessReportUrl, defaults.accessReportUrl);
  EXPECT_EQ(file.packageId, defaults.packageId);
  EXPECT_EQ(file.headlessAdCloseSeconds, defaults.headlessAdCloseSeconds);
}

// Each body holds one bad field, so the message can only come from that field. The "ten" body is
// caught as a SettingError in a later test, so that type must stay catchable as DataError.
TEST_F(Settings, BadValuesNameTheFileAndTheField) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {R"({"adSdkKey": "short"})", "field 'adSdkKey': must be 86"},
      {R"({"accessReportUrl": "http://plain.example/client/access"})",
       "field 'accessReportUrl': must be an https"},
      {R"({"adLoadFailureRate": 1.5})", "field 'adLoadFailureRate': must be between 0 and 1"},
      {R"({"platform": "windows"})", "field 'platform': must be desktop, android or ios"},
      {R"({"reportTimeoutSeconds": "ten"})", "field 'reportTimeoutSeconds': expected a number"},
      {R"({"adSdKey": "x"})", "field 'adSdKey': unknown setting"},
  };
  for (const auto& c : cases) {
    std::string path = write(c.body);
    try {
      Vantora::loadPublisherSettings(path);
      // Reached only when loading did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted " << c.body;
    } catch (const cf::DataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

TEST_F(Settings, EveryNumberIsFiniteAndInItsRangeOrRefusedWithValueAndRange) {
  struct Case {
    const char* name;
    const char* value;
    const char* range;  // empty: accepted
  };
  // nan compares false with everything, so a check that only asks whether a value is below the
  // minimum or above the maximum would let it through. The comma after "between 0 and 1" pins the
  // end of the range, which a longer number such as 10 would otherwise match.
  const Case cases[] = {
      {"reportTimeoutSeconds", "nan", "between 0.1 and 600 seconds"},
      {"reportTimeoutSeconds", "inf", "between 0.1 and 600 seconds"},
      {"reportTimeoutSeconds", "1e300", "between 0.1 and 600 seconds"},
      {"reportTimeoutSeconds", "1e400", "between 0.1 and 600 seconds"},  // beyond a double
      {"reportTimeoutSeconds", "0.0004", "between 0.1 and 600 seconds"},
      {"reportTimeoutSeconds", "0", "between 0.1 and 600 seconds"},
      {"reportTimeoutSeconds", "600.5", "between 0.1 and 600 seconds"},
      {"reportTimeoutSeconds", "0.1", ""},
      {"reportTimeoutSeconds", "600", ""},
      {"reportRetrySeconds", "-0.5", "between 0 and 3600 seconds"},
      {"reportRetrySeconds", "0", ""},
      {"adStartSeconds", "-inf", "between 0 and 600 seconds"},
      {"adLoadSeconds", "nan", "between 0 and 600 seconds"},
      {"adLoadSeconds", "600", ""},
      {"adLoadFailureRate", "nan", "between 0 and 1,"},
      {"adLoadFailureRate", "1.0000001", "between 0 and 1,"},
      {"adLoadFailureRate", "1", ""},
      {"headlessAdCloseSeconds", "nan", "between 0 and 3600 seconds"},
      {"headlessAdCloseSeconds", "3601", "between 0 and 3600 seconds"},
      {"headlessAdCloseSeconds", "0", ""},
      {"rewardedSeconds", "1e300", "between 0 and 3600 seconds"},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case, so no value carries over from the one before.
    Vantora::PublisherSettings s;
    std::string problem = s.set(c.name, c.value);
    // An accepted value is reported by an empty string, and there is no message left to check.
    if (*c.range == '\0') {
      EXPECT_EQ(problem, "") << c.name << "=" << c.value;
      continue;
    }
    // rfind from position 0 succeeds only at the very start, so the message has to begin with the
    // setting's name, as in "adLoadSeconds: must be between 0 and 600 seconds".
    EXPECT_EQ(problem.rfind(std::string(c.name) + ": must be " + c.range, 0), 0u)
        << c.name << "=" << c.value << ": " << problem;
    // The value is quoted as it was typed: 1e400 must come back as "got 1e400", not as the
    // infinity it overflows to.
    EXPECT_NE(problem.find(std::string("got ") + c.value), std::string::npos) << problem;
  }
}

// A number in the file is quoted from its parsed value, not from its spelling: 1e999 overflows a
// double and is reported as inf, while 0.0004 must come back without padding zeros or an exponent.
TEST_F(Settings, NumbersInTheFileAreRefusedWithTheirShortestText) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {R"({"reportTimeoutSeconds": 0.0004})",
       "field 'reportTimeoutSeconds': must be between 0.1 and 600 seconds, got 0.0004"},
      {R"({"reportTimeoutSeconds": 1e999})",
       "field 'reportTimeoutSeconds': must be between 0.1 and 600 seconds, got inf"},
      {R"({"adLoadFailureRate": -0.25})",
       "field 'adLoadFailureRate': must be between 0 and 1, got -0.25"},
  };
  for (const auto& c : cases) {
    try {
      Vantora::loadPublisherSettings(write(c.body));
      ADD_FAILURE() << "accepted " << c.body;
    } catch (const Vantora::SettingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The kind is checked for texts and booleans as well as numbers, and the message names both the
// expected and the found kind. A null is a wrong kind too, not a way to leave a setting at its
// default.
TEST_F(Settings, FieldsOfTheWrongKindSayWhatWasFound) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {R"({"reportTimeoutSeconds": "ten"})",
       "field 'reportTimeoutSeconds': expected a number, found a text"},
      {R"({"region": 5})", "field 'region': expected a text, found a number"},
      {R"({"trackingAllowed": "yes"})",
       "field 'trackingAllowed': expected true or false, found a text"},
      {R"({"adLoadSeconds": null})", "field 'adLoadSeconds': expected a number, found null"},
  };
  for (const auto& c : cases) {
    try {
      Vantora::loadPublisherSettings(write(c.body));
      ADD_FAILURE() << "accepted " << c.body;
    } catch (const Vantora::SettingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(Settings, ReportAddressesMustHaveTheShapeOfAnAddress) {
  struct Case {
    const char* name;
    const char* url;
    bool accepted;
  };
  // Ports must be present after a colon and lie in 1 to 65535, so an empty port, 0 and 65536 are
  // refused. An IPv6 host needs both brackets, and spaces, control characters and bytes beyond
  // ASCII are refused wherever they stand.
  const Case cases[] = {
      {"developmentReportUrl", "http://127.0.0.1:8080/client/access", true},
      {"developmentReportUrl", "https://collector.example/client/access", true},
      {"developmentReportUrl", "http://[::1]:8080/client/access", true},
      {"developmentReportUrl", "http://localhost", true},
      {"developmentReportUrl", "", true},  // no report
      {"developmentReportUrl", "http://127.0.0.1:8080/client/access\r\n", false},
      {"developmentReportUrl", "http://127.0.0.1:8080/client/access\n", false},
      {"developmentReportUrl", "http://127.0.0.1:8080/client access", false},
      {"developmentReportUrl", " http://127.0.0.1:8080/client/access", false},
      {"developmentReportUrl", "http://127.0.0.1:8080/client/\taccess", false},
      {"developmentReportUrl", "http://caf\xc3\xa9.example/client/access", false},
      {"developmentReportUrl", "http:///client/access", false},
      {"developmentReportUrl", "http://:8080/client/access", false},
      {"developmentReportUrl", "http://127.0.0.1:/client/access", false},
      {"developmentReportUrl", "http://127.0.0.1:0/client/access", false},
      {"developmentReportUrl", "http://127.0.0.1:65536/client/access", false},
      {"developmentReportUrl", "http://127.0.0.1:80:80/client/access", false},
      {"developmentReportUrl", "http://user@127.0.0.1/client/access", false},
      {"developmentReportUrl", "http://[::1/client/access", false},
      {"developmentReportUrl", "ftp://127.0.0.1/client/access", false},
      {"accessReportUrl", "https://access.example/client/access", true},
      {"accessReportUrl", "https://access.example/client/access\r\nX-Injected: 1", false},
      {"accessReportUrl", "https://access .example/client/access", false},
  };
  for (const Case& c : cases) {
    Vantora::PublisherSettings s;
    // Copied before set runs, to compare with afterwards. The name is wrapped in a std::string
    // because comparing two char pointers would compare addresses, not text.
    std::string before =
        c.name == std::string("accessReportUrl") ? s.accessReportUrl : s.developmentReportUrl;
    std::string problem = s.set(c.name, c.url);
    EXPECT_EQ(problem.empty(), c.accepted) << c.name << " '" << c.url << "': " << problem;
    if (!c.accepted) {
      // The shared prefix "must be an http" fits the messages of both fields, including the one
      // that asks for https.
      EXPECT_EQ(problem.rfind(std::string(c.name) + ": must be an http", 0), 0u) << problem;
      std::string after =
          c.name == std::string("accessReportUrl") ? s.accessReportUrl : s.developmentReportUrl;
      EXPECT_EQ(after, before) << "a refused address is not kept";
    }
  }
}

// Neither the first nor the last value wins. The two regions have another field between them, so
// the check cannot look at neighbours only.
TEST_F(Settings, AFieldGivenTwiceIsRefusedByName) {
  std::string path = write(R"({"region": "FR", "adLoadSeconds": 2, "region": "DE"})");
  try {
    Vantora::loadPublisherSettings(path);
    ADD_FAILURE() << "a duplicate field was accepted";
  } catch (const Vantora::SettingError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": field 'region': given twice");
  }
  // Comments are no settings: the same comment key twice is fine.
  auto s = Vantora::loadPublisherSettings(write(R"({"//": "one", "//": "two", "region": "FR"})"));
  EXPECT_EQ(s.region, "FR");
}

TEST_F(Settings, AByteOrderMarkBeforeTheSettingsIsAccepted) {
  // An ordinary literal, since a raw one would keep the \x escapes as plain characters instead of
  // the three bytes of the mark.
  auto s = Vantora::loadPublisherSettings(write("\xEF\xBB\xBF{\"region\": \"FR\"}"));
  EXPECT_EQ(s.region, "FR");
  // Only at the start: the same bytes anywhere else are no JSON.
  EXPECT_THROW(Vantora::loadPublisherSettings(write("{\"region\": \"FR\"}\xEF\xBB\xBF")),
               cf::DataError);
}

// The variable belongs to the whole process, so it is removed again before the test ends; left
// set, it would make later calls of applyEnvironment throw. The message puts the variable's name
// before the text that set gives for the field.
TEST_F(Settings, ABadEnvironmentValueNamesTheVariable) {
  ::setenv("CUPFALL_REPORT_TIMEOUT_SECONDS", "nan", 1);
  Vantora::PublisherSettings s;
  try {
    Vantora::applyEnvironment(s);
    ADD_FAILURE() << "nan was accepted";
  } catch (const Vantora::SettingError& e) {
    EXPECT_NE(std::string(e.what()).find("environment CUPFALL_REPORT_TIMEOUT_SECONDS: "
                                         "reportTimeoutSeconds: must be between 0.1 and 600"),
              std::string::npos)
        << e.what();
  }
  ::unsetenv("CUPFALL_REPORT_TIMEOUT_SECONDS");
  // The refused value left the field at its default.
  EXPECT_EQ(s.reportTimeoutSeconds, Vantora::PublisherSettings{}.reportTimeoutSeconds);
}

// Region passes through all three sources in order: FR from the file, JP from the environment, DE
// from set.
TEST_F(Settings, TheEnvironmentOverridesTheFileAndSetOverridesBoth) {
  auto s = Vantora::loadPublisherSettings(write(R"({"region": "FR", "AOS_IS_AdUnitID": "file"})"));
  ::setenv("CUPFALL_REGION", "JP", 1);
  ::setenv("CUPFALL_AOS_IS_AD_UNIT_ID", "environment", 1);
  // The variables are read during this call, so they can be removed right after it.
  Vantora::applyEnvironment(s);
  ::unsetenv("CUPFALL_REGION");
  ::unsetenv("CUPFALL_AOS_IS_AD_UNIT_ID");
  EXPECT_EQ(s.region, "JP");
  EXPECT_EQ(s.adUnitIds.AOS_IS_AdUnitID, "environment");
  EXPECT_EQ(s.set("region", "DE"), "");
  EXPECT_EQ(s.region, "DE");
  // Neither the file nor the environment gave this field a value, so what a refused set must leave
  // in place is the default.
  EXPECT_NE(s.set("adLoadFailureRate", "-1"), "");
  EXPECT_EQ(s.adLoadFailureRate, Vantora::PublisherSettings{}.adLoadFailureRate) << "kept";
}

// Setting the platform has to reach adUnitIds at once, as the ids are asked for right after it
// with no reload. Desktop uses the Android ids.
TEST_F(Settings, ThePlatformPicksItsAdUnitIds) {
  Vantora::PublisherSettings s;
  EXPECT_EQ(s.adUnitIds.interstitialAdUnitId(), "dev-android-interstitial") << "desktop";
  s.set("platform", "ios");
  EXPECT_EQ(s.adUnitIds.rewardedAdUnitId(), "dev-ios-rewarded");
  s.set("platform", "android");
  EXPECT_EQ(s.adUnitIds.bannerAdUnitId(), "dev-android-banner");
}

}  // namespace
}  // namespace cupfall::testing
