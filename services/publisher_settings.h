#pragma once
// The publisher's account values and the SDK stand-ins' behaviour, as settings: read from a
// settings file (assets/settings/publisher.json documents every field and its default), then
// overridden by environment variables (CUPFALL_ + the field's name in upper snake case, e.g.
// CUPFALL_ACCESS_REPORT_URL) and by the command line (--setting name=value).

#include <string>
#include <vector>

#include "platform/scene/data_value.h"
#include "platform/sdk/device.h"

namespace Vantora {

/// The ad-unit identifiers issued by the mediation service, per platform.
struct AdUnitID {
  std::string iOS_IS_AdUnitID;  ///< "iOS Interstitial"
  std::string iOS_RV_AdUnitID;  ///< "iOS Rewarded"
  std::string iOS_BN_AdUnitID;  ///< "iOS Banner"
  std::string AOS_IS_AdUnitID;  ///< "Android Interstitial"
  std::string AOS_RV_AdUnitID;  ///< "Android Rewarded"
  std::string AOS_BN_AdUnitID;  ///< "Android Banner"
  /// The platform whose identifiers are read; desktop builds use the Android ones.
  cf::PlatformKind platform = cf::PlatformKind::Android;

  const std::string& interstitialAdUnitId() const;
  const std::string& rewardedAdUnitId() const;
  const std::string& bannerAdUnitId() const;
};

struct PublisherSettings {
  /// The mediation SDK key, passed unchanged: 86 letters, digits, "-" or "_".
  std::string adSdkKey =
      "cupfall-development-mediation-key_not-a-live-account-0123456789abcdefghijklmnopqrstuvw";
  AdUnitID adUnitIds{"dev-ios-interstitial",     "dev-ios-rewarded",     "dev-ios-banner",
                     "dev-android-interstitial", "dev-android-rewarded", "dev-android-banner"};
  std::string platform = "desktop";  ///< "desktop", "android" or "ios": which rules apply
  std::string packageId = "com.vantora.cupfall";  ///< the app's package identifier
  /// The access-report endpoint of phone builds (https only).
  std::string accessReportUrl = "https://access.vantora.example/client/access";
  /// The development collector desktop builds report to (tools/access-collector.py); empty:
  /// desktop builds send no report.
  std::string developmentReportUrl = "http://127.0.0.1:8080/client/access";
  double reportTimeoutSeconds = 10;  ///< one access-report attempt, connection included; 0.1-600
  double reportRetrySeconds = 1;     ///< pause after a failed attempt; 0-3600
  std::string adPlatform = "mediation";  ///< "ad_platform" of the revenue events
  double adStartSeconds = 0.5;           ///< the ad SDK's start-up time; 0-600
  double adLoadSeconds = 1;              ///< one ad load; 0-600
  double adLoadFailureRate = 0.2;        ///< share of failed loads, 0 to 1
  /// Headless runs: a full-screen ad closes this long after it opened (0: in the next frame);
  /// 0-3600.
  double headlessAdCloseSeconds = 3;
  double rewardedSeconds = 3;    ///< a rewarded video pays once open this long; 0-3600
  std::string advertisingId;     ///< empty: the platform has no advertising identifier
  bool trackingAllowed = false;  ///< the user allows advertising tracking
  std::string deviceId;          ///< empty: derived from this machine
  std::string region = "US";     ///< the device region
  std::string analyticsLog;      ///< empty: analytics.jsonl in the saved-state folder
  bool reviewFails = false;      ///< the store's review request reports an error

  /// The platform kind of `platform` (validated when set).
  cf::PlatformKind platformKind() const;
  /// Sets one field from text; returns an error message naming the field, empty on success.
  /// A number must be finite and within the field's range (documented in the settings file).
  std::string set(const std::string& name, const std::string& value);
  /// The names `set` accepts, in file order.
  static std::vector<std::string> fieldNames();
};

/// A setting's value is wrong (out of its range, of the wrong kind, unknown, given twice): the
/// message names where it came from, the setting and what was wrong. A file that cannot be read
/// or parsed is a plain cf::DataError.
class SettingError : public cf::DataError {
 public:
  using cf::DataError::DataError;
};

/// Reads a settings file over the defaults; throws SettingError naming the file, the field and
/// what was wrong, or cf::DataError when the file cannot be read or is not JSON.
PublisherSettings loadPublisherSettings(const std::string& path);
/// Applies CUPFALL_* environment overrides; throws SettingError on a bad value.
void applyEnvironment(PublisherSettings& settings);
/// The settings file next to the game's assets (assets/settings/publisher.json), found from the
/// scene file's folder.
std::string defaultSettingsPath(const std::string& sceneFile);

}  // namespace Vantora
