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

// Checks the layers that publisher settings are built from: defaults in code, a JSON file, the
// environment and single calls to set(). Tests that need their own file pass its text to write(),
// which puts it in a temporary directory named after the process, and the destructor removes that
// directory. A bad file is reported by a thrown cf::DataError, whereas set() returns a message
// that is empty on success.
class Settings : public ::testing::Test {
 protected:
  std::string write(const std::string& body) {
    fs::create_directories(dir);
    std::ofstream(dir / "publisher.json") << body;
    return (dir / "publisher.json").string();
  }
  // A test that never called write() has no directory, which remove_all does not treat as an
  // error.
  ~Settings() override { fs::remove_all(dir); }
  fs::path dir = fs::temp_directory_path() / ("cupfall-settings-" + std::to_string(::getpid()));
};

// The defaults exist twice, in the shipped file and in the struct, so changing one without the
// other fails here.
TEST_F(Settings, TheShippedFileHoldsTheDocumentedDefaults) {
  auto file = Vantora::loadPublisherSettings(std::string(CUPFALL_SOURCE_DIR) +
                                             "/assets/settings/publisher.json");
  Vantora::PublisherSettings defaults;
  EXPECT_EQ(file.adSdkKey, defaults.adSdkKey);
  // The same length that the loader demands in the adSdkKey case below.
  EXPECT_EQ(file.adSdkKey.size(), 86u);
  EXPECT_EQ(file.adUnitIds.interstitialAdUnitId(), defaults.adUnitIds.interstitialAdUnitId());
  EXPECT_EQ(file.developmentReportUrl, defaults.developmentReportUrl);
  EXPECT_EQ(file.accessReportUrl, defaults.accessReportUrl);
  EXPECT_EQ(file.packageId, defaults.packageId);
  EXPECT_EQ(file.headlessAdCloseSeconds, defaults.headlessAdCloseSeconds);
}

TEST_F(Settings, BadValuesNameTheFileAndTheField) {
  struct Case {
    const char* body;
    const char* message;
  };
  // Each body holds a single mistake. The last is a misspelt key, which must be refused, not
  // skipped, or the setting would silently keep its default.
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
      // Does not end the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.body;
    } catch (const cf::DataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

TEST_F(Settings, TheEnvironmentOverridesTheFileAndSetOverridesBoth) {
  auto s = Vantora::loadPublisherSettings(write(R"({"region": "FR", "AOS_IS_AdUnitID": "file"})"));
  ::setenv("CUPFALL_REGION", "JP", 1);
  ::setenv("CUPFALL_AOS_IS_AD_UNIT_ID", "environment", 1);
  // The values are copied into s here, so the variables can be unset before the checks and do not
  // leak into later tests.
  Vantora::applyEnvironment(s);
  ::unsetenv("CUPFALL_REGION");
  ::unsetenv("CUPFALL_AOS_IS_AD_UNIT_ID");
  EXPECT_EQ(s.region, "JP");
  EXPECT_EQ(s.adUnitIds.AOS_IS_AdUnitID, "environment");
  EXPECT_EQ(s.set("region", "DE"), "");
  EXPECT_EQ(s.region, "DE");
  // -1 lies outside 0 to 1: set() returns a message and leaves the old value in place.
  EXPECT_NE(s.set("adLoadFailureRate", "-1"), "");
  EXPECT_EQ(s.adLoadFailureRate, Vantora::PublisherSettings{}.adLoadFailureRate) << "kept";
}

TEST_F(Settings, ThePlatformPicksItsAdUnitIds) {
  Vantora::PublisherSettings s;
  EXPECT_EQ(s.adUnitIds.interstitialAdUnitId(), "dev-android-interstitial") << "desktop";
  // The ids are chosen when asked for, so a platform changed later still takes effect.
  s.set("platform", "ios");
  EXPECT_EQ(s.adUnitIds.rewardedAdUnitId(), "dev-ios-rewarded");
  s.set("platform", "android");
  EXPECT_EQ(s.adUnitIds.bannerAdUnitId(), "dev-android-banner");
}

}  // namespace
}  // namespace cupfall::testing
