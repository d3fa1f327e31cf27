/*
 * Keeps one table of named settings and drives every text-based way of changing them from it. A
 * settings file and the environment both end in PublisherSettings::set, which finds the table row,
 * converts the text by the row's kind, writes the member and then checks the result, so both
 * sources obey the same rules. Loading starts from the member defaults, and applyEnvironment then
 * overwrites single fields, so it must run after loading for its values to win. The table is built
 * once and shared by all settings objects.
 */
#include "services/publisher_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/scene/data_value.h"

namespace Vantora {

// The reference points into this object, so it must not be kept longer than the AdUnitID. Anything
// but IOS gets the Android identifier.
const std::string& AdUnitID::interstitialAdUnitId() const {
  return platform == cf::PlatformKind::IOS ? iOS_IS_AdUnitID : AOS_IS_AdUnitID;
}
const std::string& AdUnitID::rewardedAdUnitId() const {
  return platform == cf::PlatformKind::IOS ? iOS_RV_AdUnitID : AOS_RV_AdUnitID;
}
const std::string& AdUnitID::bannerAdUnitId() const {
  return platform == cf::PlatformKind::IOS ? iOS_BN_AdUnitID : AOS_BN_AdUnitID;
}

namespace {

enum class Kind { Text, Number, Flag };

// One table row. `at` returns the member's address without its type, so `kind` has to match the
// member exactly: Text for std::string, Number for double, Flag for bool. A mismatch compiles, but
// set would then write through a wrongly typed pointer.
struct Field {
  const char* name;
  Kind kind;
  std::function<void*(PublisherSettings&)> at;
};

// Captures which member is meant, not an object, so one row works for whichever settings object is
// passed later.
template <class T>
std::function<void*(PublisherSettings&)> member(T PublisherSettings::*m) {
  return [m](PublisherSettings& s) -> void* { return &(s.*m); };
}
// Does the same for the identifiers nested one level down in adUnitIds, which a plain
// PublisherSettings member pointer cannot reach.
std::function<void*(PublisherSettings&)> unit(std::string AdUnitID::*m) {
  return [m](PublisherSettings& s) -> void* { return &(s.adUnitIds.*m); };
}

// A new setting needs a row here to be accepted from a file or the environment. Row order is also
// the order of fieldNames and the order in which overrides are applied.
const std::vector<Field>& fields() {
  static const std::vector<Field> table = {
      {"adSdkKey", Kind::Text, member(&PublisherSettings::adSdkKey)},
      {"iOS_IS_AdUnitID", Kind::Text, unit(&AdUnitID::iOS_IS_AdUnitID)},
      {"iOS_RV_AdUnitID", Kind::Text, unit(&AdUnitID::iOS_RV_AdUnitID)},
      {"iOS_BN_AdUnitID", Kind::Text, unit(&AdUnitID::iOS_BN_AdUnitID)},
      {"AOS_IS_AdUnitID", Kind::Text, unit(&AdUnitID::AOS_IS_AdUnitID)},
      {"AOS_RV_AdUnitID", Kind::Text, unit(&AdUnitID::AOS_RV_AdUnitID)},
      {"AOS_BN_AdUnitID", Kind::Text, unit(&AdUnitID::AOS_BN_AdUnitID)},
      {"platform", Kind::Text, member(&PublisherSettings::platform)},
      {"packageId", Kind::Text, member(&PublisherSettings::packageId)},
      {"accessReportUrl", Kind::Text, member(&PublisherSettings::accessReportUrl)},
      {"developmentReportUrl", Kind::Text, member(&PublisherSettings::developmentReportUrl)},
      {"reportTimeoutSeconds", Kind::Number, member(&PublisherSettings::reportTimeoutSeconds)},
      {"reportRetrySeconds", Kind::Number, member(&PublisherSettings::reportRetrySeconds)},
      {"adPlatform", Kind::Text, member(&PublisherSettings::adPlatform)},
      {"adStartSeconds", Kind::Number, member(&PublisherSettings::adStartSeconds)},
      {"adLoadSeconds", Kind::Number, member(&PublisherSettings::adLoadSeconds)},
      {"adLoadFailureRate", Kind::Number, member(&PublisherSettings::adLoadFailureRate)},
      {"headlessAdCloseSeconds", Kind::Number, member(&PublisherSettings::headlessAdCloseSeconds)},
      {"rewardedSeconds", Kind::Number, member(&PublisherSettings::rewardedSeconds)},
      {"advertisingId", Kind::Text, member(&PublisherSettings::advertisingId)},
      {"trackingAllowed", Kind::Flag, member(&PublisherSettings::trackingAllowed)},
      {"deviceId", Kind::Text, member(&PublisherSettings::deviceId)},
      {"region", Kind::Text, member(&PublisherSettings::region)},
      {"analyticsLog", Kind::Text, member(&PublisherSettings::analyticsLog)},
      {"reviewFails", Kind::Flag, member(&PublisherSettings::reviewFails)},
  };
  return table;
}

// The match is exact and case-sensitive. The pointer refers to the static table, so it stays valid
// after the call; null means the name is unknown.
const Field* findField(const std::string& name) {
  for (const auto& f : fields())
    if (name == f.name) return &f;
  return nullptr;
}

// The cast matters because std::isalnum is undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
bool isSdkKeyCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// What is wrong with the value just set, or empty.
std::string checkValue(const PublisherSettings& s, const std::string& name) {
  // Each test is tied to the name just set, so a problem in another field does not block this
  // change.
  if (name == "adSdkKey" &&
      (s.adSdkKey.size() != 86 ||
       !std::all_of(s.adSdkKey.begin(), s.adSdkKey.end(), isSdkKeyCharacter))) {
    return "must be 86 letters, digits, '-' or '_'";
  }
  cf::PlatformKind kind;
  if (name == "platform" && !cf::parsePlatformKind(s.platform, kind)) {
    return "must be desktop, android or ios";
  }
  // rfind with position 0 can match only at the start, which makes it a prefix test. It is
  // case-sensitive, and an empty address is refused here, unlike developmentReportUrl.
  if (name == "accessReportUrl" && s.accessReportUrl.rfind("https://", 0) != 0) {
    return "must be an https:// address";
  }
  if (name == "developmentReportUrl" && !s.developmentReportUrl.empty() &&
      s.developmentReportUrl.rfind("http://", 0) != 0 &&
      s.developmentReportUrl.rfind("https://", 0) != 0) {
    return "must be an http:// or https:// address, or empty for no report";
  }
  if (name == "adLoadFailureRate" && (s.adLoadFailureRate < 0 || s.adLoadFailureRate > 1)) {
    return "must be between 0 and 1";
  }
  // Only the timeout excludes 0; a retry pause or ad duration of 0 is accepted.
  if ((name == "reportTimeoutSeconds" && s.reportTimeoutSeconds <= 0) ||
      (name == "reportRetrySeconds" && s.reportRetrySeconds < 0) ||
      (name == "adStartSeconds" && s.adStartSeconds < 0) ||
      (name == "adLoadSeconds" && s.adLoadSeconds < 0) ||
      (name == "headlessAdCloseSeconds" && s.headlessAdCloseSeconds < 0) ||
      (name == "rewardedSeconds" && s.rewardedSeconds < 0)) {
    return "must not be negative (a timeout must be above 0)";
  }
  return {};
}

// Builds the variable name by putting an underscore before a capital that follows a lowercase
// letter: adSdkKey becomes CUPFALL_AD_SDK_KEY, and iOS_IS_AdUnitID becomes
// CUPFALL_IOS_IS_AD_UNIT_ID.
std::string envName(const std::string& field) {
  std::string out = "CUPFALL_";
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    bool upper = std::isupper(static_cast<unsigned char>(c));
    // Starting at index 2 keeps a single leading lowercase letter attached, so "iOS" gives IOS and
    // not I_OS.
    bool prevLower = i > 1 && std::islower(static_cast<unsigned char>(field[i - 1]));
    if (c == '_') {
      if (out.back() != '_') out += '_';
      continue;
    }
    if (upper && prevLower) out += '_';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// Seventeen significant digits let a double survive the trip through text: 0.2 is written as
// 0.20000000000000001, and strtod in set reads back the same value.
std::string numberText(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

}  // namespace

// The parse result is ignored, so the Desktop start value ensures `kind` is initialised even when
// `platform` was assigned directly and never checked by set.
cf::PlatformKind PublisherSettings::platformKind() const {
  cf::PlatformKind kind = cf::PlatformKind::Desktop;
  cf::parsePlatformKind(platform, kind);
  return kind;
}

std::vector<std::string> PublisherSettings::fieldNames() {
  std::vector<std::string> names;
  for (const auto& f : fields())
    names.push_back(f.name);
  return names;
}

// Conversion errors return before anything is written, and a failed check restores the old state,
// so a refused value leaves the object unchanged. Messages about a known field start with its name
// and ": ", which loadPublisherSettings relies on.
std::string PublisherSettings::set(const std::string& name, const std::string& value) {
  const Field* f = findField(name);
  if (!f) return "unknown setting '" + name + "'";
  void* target = f->at(*this);
  // checkValue reads the value from the object itself, so the new value has to be written first;
  // this copy is what makes undoing it possible.
  PublisherSettings before = *this;
  switch (f->kind) {
    case Kind::Text:
      *static_cast<std::string*>(target) = value;
      break;
    case Kind::Number: {
      char* end = nullptr;
      double d = std::strtod(value.c_str(), &end);
      // The whole text must be consumed: "1.5" passes, "1.5s" stops at the "s" and is refused.
      // Empty text needs its own test because strtod then stops at the terminator, as it does
      // after a good number.
      if (value.empty() || *end != '\0') return name + ": '" + value + "' is not a number";
      *static_cast<double*>(target) = d;
      break;
    }
    case Kind::Flag:
      if (value != "true" && value != "false") return name + ": must be true or false";
      *static_cast<bool*>(target) = value == "true";
      break;
  }
  if (std::string problem = checkValue(*this, name); !problem.empty()) {
    *this = before;
    return name + ": " + problem;
  }
  // The ad-unit platform has no row of its own and follows `platform`: "ios" selects IOS, while
  // "android" and "desktop" both select Android.
  if (name == "platform") {
    adUnitIds.platform =
        platformKind() == cf::PlatformKind::IOS ? cf::PlatformKind::IOS : cf::PlatformKind::Android;
  }
  return {};
}

// Fields absent from the file keep their defaults. The result is built in a local object, so an
// error leaves the caller with no half-read settings.
PublisherSettings loadPublisherSettings(const std::string& path) {
  cf::DataValue doc = cf::loadDataFile(path);
  if (!doc.isObject()) throw cf::DataError(path + ": the settings must be an object");
  PublisherSettings settings;
  for (const auto& [name, value] : doc.asObject()) {
    if (name.rfind("//", 0) == 0) continue;  // a comment field
    const Field* f = findField(name);
    if (!f) throw cf::DataError(path + ": field '" + name + "': unknown setting");
    std::string text;
    // The file's value type must match the row: adLoadSeconds given as the quoted text "1" is
    // refused, though the same text is fine in an environment variable.
    if (f->kind == Kind::Text && value.isText()) {
      text = value.asText();
    } else if (f->kind == Kind::Number && value.isNumber()) {
      text = numberText(value.asNumber());
    } else if (f->kind == Kind::Flag && value.isBool()) {
      text = value.asBool() ? "true" : "false";
    } else {
      const char* want = f->kind == Kind::Text     ? "text"
                         : f->kind == Kind::Number ? "number"
                                                   : "bool";
      throw cf::DataError(path + ": field '" + name + "': expected a " + want + ", found a " +
                          value.kindName());
    }
    if (std::string problem = settings.set(name, text); !problem.empty()) {
      // Drops the name and ": " that set put in front, since this message already names the field;
      // for "region" that is 6 + 2 = 8 characters.
      throw cf::DataError(path + ": field '" + name + "': " + problem.substr(name.size() + 2));
    }
  }
  return settings;
}

void applyEnvironment(PublisherSettings& settings) {
  for (const auto& f : fields()) {
    std::string var = envName(f.name);
    // A variable that exists but is empty still counts: it clears a text such as
    // developmentReportUrl, but is an error for a number. Overrides applied before a bad one stay
    // in place when this throws.
    if (const char* value = std::getenv(var.c_str())) {
      if (std::string problem = settings.set(f.name, value); !problem.empty()) {
        throw cf::DataError("environment " + var + ": " + problem);
      }
    }
  }
}

// Goes up two levels from the scene file: assets/scenes/main.json gives
// assets/settings/publisher.json. The path is only composed; whether the file exists is not
// checked.
std::string defaultSettingsPath(const std::string& sceneFile) {
  std::filesystem::path scene(sceneFile);
  return (scene.parent_path().parent_path() / "settings" / "publisher.json").string();
}

}  // namespace Vantora
