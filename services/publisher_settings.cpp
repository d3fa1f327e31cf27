/*
 * Holds the table of settings that can be given by name and the common path their values take.
 * loadPublisherSettings reads a file, applyEnvironment reads environment variables, and both hand
 * each value as text to PublisherSettings::set, which finds the field in the table, parses the
 * text by its kind, checks it and stores it. set answers with a problem text, empty on success,
 * which the two readers turn into a SettingError naming the source. A later value overwrites an
 * earlier one, so the reader that runs last wins.
 */
#include "services/publisher_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>

#include "platform/core/float_chars.h"
#include "platform/scene/data_value.h"

namespace Vantora {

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

// One named setting. `at` yields the member's address as void*, and set casts it back by `kind`:
// Text to std::string, Number to double, Flag to bool. A row whose kind does not match its
// member's type still compiles but writes through the wrong type.
struct Field {
  const char* name;
  Kind kind;
  std::function<void*(PublisherSettings&)> at;
  // Numbers only: the range a value must lie in, both ends included, and its unit.
  double lowest = 0;
  double highest = 0;
  const char* unit = "";
};

template <class T>
std::function<void*(PublisherSettings&)> member(T PublisherSettings::*m) {
  return [m](PublisherSettings& s) -> void* { return &(s.*m); };
}
std::function<void*(PublisherSettings&)> unit(std::string AdUnitID::*m) {
  return [m](PublisherSettings& s) -> void* { return &(s.adUnitIds.*m); };
}

// Built once on the first call and not changed afterwards, so the pointers findField returns stay
// valid. The row order is also the order of fieldNames and applyEnvironment. A new setting needs a
// row here to be reachable by name.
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
      {"reportTimeoutSeconds", Kind::Number, member(&PublisherSettings::reportTimeoutSeconds), 0.1,
       600, " seconds"},
      {"reportRetrySeconds", Kind::Number, member(&PublisherSettings::reportRetrySeconds), 0, 3600,
       " seconds"},
      {"adPlatform", Kind::Text, member(&PublisherSettings::adPlatform)},
      {"adStartSeconds", Kind::Number, member(&PublisherSettings::adStartSeconds), 0, 600,
       " seconds"},
      {"adLoadSeconds", Kind::Number, member(&PublisherSettings::adLoadSeconds), 0, 600,
       " seconds"},
      {"adLoadFailureRate", Kind::Number, member(&PublisherSettings::adLoadFailureRate), 0, 1, ""},
      {"headlessAdCloseSeconds", Kind::Number, member(&PublisherSettings::headlessAdCloseSeconds),
       0, 3600, " seconds"},
      {"rewardedSeconds", Kind::Number, member(&PublisherSettings::rewardedSeconds), 0, 3600,
       " seconds"},
      {"advertisingId", Kind::Text, member(&PublisherSettings::advertisingId)},
      {"trackingAllowed", Kind::Flag, member(&PublisherSettings::trackingAllowed)},
      {"deviceId", Kind::Text, member(&PublisherSettings::deviceId)},
      {"region", Kind::Text, member(&PublisherSettings::region)},
      {"analyticsLog", Kind::Text, member(&PublisherSettings::analyticsLog)},
      {"reviewFails", Kind::Flag, member(&PublisherSettings::reviewFails)},
  };
  return table;
}

const Field* findField(const std::string& name) {
  for (const auto& f : fields())
    if (name == f.name) return &f;
  return nullptr;
}

// The cast matters: the <cctype> tests are undefined for negative char values, which non-ASCII
// bytes can be.
bool isSdkKeyCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

bool isHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}
bool isIpv6Character(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}
// At most five digits get through to std::stoi, so it can neither throw nor overflow; 65536 also
// has five and is stopped by the range test.
bool isPort(const std::string& port) {
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return false;
  int n = std::stoi(port);
  return n >= 1 && n <= 65535;
}

// What is wrong with the shape of a report address after its scheme, or empty: a host of
// letters, digits, '-' and '.' (or a bracketed IPv6 address), an optional port, then a path of
// printable ASCII. A space, CR or LF would end up in the request line, where every report
// would fail.
std::string urlShapeProblem(const std::string& url, std::size_t schemeLength) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      return "it holds a space, a control character or a non-ASCII byte";
  }
  // The authority ends at the first '/', '?' or '#'; with none of them pathAt is npos and substr
  // takes the rest of the text. When "a.b:8443/r" follows the scheme, the authority is "a.b:8443",
  // the host "a.b" and the port "8443".
  std::size_t pathAt = url.find_first_of("/?#", schemeLength);
  std::string authority = url.substr(schemeLength, pathAt - schemeLength);
  std::string host = authority;
  std::string port;
  bool hasPort = false;
  // An IPv6 host holds colons itself, so its port is sought only after the closing ']'.
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string::npos) return "its IPv6 host has no closing ']'";
    host = authority.substr(1, close - 1);
    std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return "it has text after its IPv6 host";
    hasPort = !after.empty();
    if (hasPort) port = after.substr(1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), isIpv6Character))
      return "its IPv6 host is not an address";
  } else {
    // The first colon splits host from port, so a second one lands in the port and fails isPort.
    // An '@' is accepted in neither part.
    std::size_t colon = authority.find(':');
    hasPort = colon != std::string::npos;
    if (hasPort) {
      port = authority.substr(colon + 1);
      host = authority.substr(0, colon);
    }
    if (host.empty()) return "it names no host";
    if (!std::all_of(host.begin(), host.end(), isHostCharacter))
      return "its host is not a name or an address (letters, digits, '-' and '.')";
  }
  if (hasPort && !isPort(port)) return "its port is not a number from 1 to 65535";
  return {};
}

// What is wrong with the value just set, or empty.
std::string checkValue(const PublisherSettings& s, const std::string& name) {
  if (name == "adSdkKey" &&
      (s.adSdkKey.size() != 86 ||
       !std::all_of(s.adSdkKey.begin(), s.adSdkKey.end(), isSdkKeyCharacter))) {
    return "must be 86 letters, digits, '-' or '_'";
  }
  cf::PlatformKind kind;
  if (name == "platform" && !cf::parsePlatformKind(s.platform, kind)) {
    return "must be desktop, android or ios";
  }
  if (name == "accessReportUrl") {
    if (s.accessReportUrl.rfind("https://", 0) != 0) return "must be an https:// address";
    if (std::string problem = urlShapeProblem(s.accessReportUrl, 8); !problem.empty())
      return "must be an https:// address, but " + problem;
  }
  if (name == "developmentReportUrl" && !s.developmentReportUrl.empty()) {
    const std::string& url = s.developmentReportUrl;
    // The length of the scheme, 7 or 8, or 0 when neither matches. The match is case-sensitive.
    std::size_t scheme = url.rfind("http://", 0) == 0 ? 7 : url.rfind("https://", 0) == 0 ? 8 : 0;
    std::string problem = scheme == 0 ? "" : urlShapeProblem(url, scheme);
    if (scheme == 0 || !problem.empty()) {
      return "must be an http:// or https:// address, or empty for no report" +
             (problem.empty() ? "" : ", but " + problem);
    }
  }
  return {};
}

// A number as short as reads back the same ("0.0004", not "0.00040000000000000002").
std::string numberText(double d) {
  char text[64];
  auto [end, ec] = cf::toChars(text, text + sizeof text, d);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

// What is wrong with a number for field `f`, or empty: every number is finite and in its range.
std::string rangeProblem(const Field& f, double d, const std::string& text) {
  // The finite test also refuses NaN and the infinity that set substitutes for an overflowing
  // number. A value of 1.5 in a range of 0 to 1 gives "must be between 0 and 1, got 1.5".
  if (std::isfinite(d) && d >= f.lowest && d <= f.highest) return {};
  return "must be between " + numberText(f.lowest) + " and " + numberText(f.highest) + f.unit +
         ", got " + text;
}

// An underscore goes before an upper-case letter that follows a lower-case one, so adSdkKey
// becomes AD_SDK_KEY after the prefix. The `i > 1` keeps a single leading letter attached:
// iOS_IS_AdUnitID gives IOS_IS_AD_UNIT_ID, not I_OS_IS_AD_UNIT_ID. Changing these rules renames
// the variables applyEnvironment looks for.
std::string envName(const std::string& field) {
  std::string out = "CUPFALL_";
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    bool upper = std::isupper(static_cast<unsigned char>(c));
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

}  // namespace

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

// Stores one value, or leaves the settings as they were and returns the reason. Messages about a
// known field begin with its name and ": ", a prefix loadPublisherSettings relies on.
std::string PublisherSettings::set(const std::string& name, const std::string& value) {
  const Field* f = findField(name);
  if (!f) return "unknown setting '" + name + "'";
  void* target = f->at(*this);
  // checkValue reads the value out of the settings, so a text has to be written first and this
  // copy undoes it when it is refused. Malformed numbers and flags return before anything is
  // written.
  PublisherSettings before = *this;
  switch (f->kind) {
    case Kind::Text:
      *static_cast<std::string*>(target) = value;
      break;
    case Kind::Number: {
      double d = 0;
      const char* last = value.data() + value.size();
      auto [end, ec] = cf::fromChars(value.data(), last, d);
      if (value.empty() || end != last ||
          (ec != std::errc() && ec != std::errc::result_out_of_range))
        return name + ": '" + value + "' is not a number";
      // A number too large for a double is out of range whatever it is.
      if (ec == std::errc::result_out_of_range) d = std::numeric_limits<double>::infinity();
      if (std::string problem = rangeProblem(*f, d, value); !problem.empty())
        return name + ": " + problem;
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
  // The ad ids distinguish only iOS and Android, so desktop is mapped to Android. Assigning
  // `platform` without going through set would leave adUnitIds.platform at its old value.
  if (name == "platform") {
    adUnitIds.platform =
        platformKind() == cf::PlatformKind::IOS ? cf::PlatformKind::IOS : cf::PlatformKind::Android;
  }
  return {};
}

// Fields the file does not name keep their defaults. The first problem throws, so a caller never
// receives half-read settings. Repeated keys are kept while loading so that the check on `seen`
// can meet them.
PublisherSettings loadPublisherSettings(const std::string& path) {
  cf::DataValue doc = cf::loadDataFile(path, cf::kMaxDataFileBytes, {.keepRepeatedKeys = true});
  if (!doc.isObject()) throw SettingError(path + ": the settings must be an object");
  PublisherSettings settings;
  std::set<std::string> seen;
  for (const auto& [name, value] : doc.asObject()) {
    if (name.rfind("//", 0) == 0) continue;  // a comment field
    const Field* f = findField(name);
    if (!f) throw SettingError(path + ": field '" + name + "': unknown setting");
    // A second value would silently win over the first, which the reader may be looking at.
    if (!seen.insert(name).second) throw SettingError(path + ": field '" + name + "': given twice");
    std::string text;
    if (f->kind == Kind::Text && value.isText()) {
      text = value.asText();
    } else if (f->kind == Kind::Number && value.isNumber()) {
      // The number goes back to text because set takes only text; numberText's form reads back as
      // the same double.
      text = numberText(value.asNumber());
    } else if (f->kind == Kind::Flag && value.isBool()) {
      text = value.asBool() ? "true" : "false";
    } else {
      const char* want = f->kind == Kind::Text     ? "a text"
                         : f->kind == Kind::Number ? "a number"
                                                   : "true or false";
      throw SettingError(path + ": field '" + name + "': expected " + want + ", found " +
                         value.kindName());
    }
    if (std::string problem = settings.set(name, text); !problem.empty()) {
      // Cuts the leading name and ": " off set's message, since the field is already named here.
      // The unknown-setting message, which lacks that prefix, cannot occur because findField
      // succeeded above.
      throw SettingError(path + ": field '" + name + "': " + problem.substr(name.size() + 2));
    }
  }
  return settings;
}

// An unset variable leaves its field alone, but one set to the empty text is passed on: it clears
// a text field that may be empty and is refused for a number or flag. When a value throws, the
// fields applied before it keep their new values.
void applyEnvironment(PublisherSettings& settings) {
  for (const auto& f : fields()) {
    std::string var = envName(f.name);
    if (const char* value = std::getenv(var.c_str())) {
      if (std::string problem = settings.set(f.name, value); !problem.empty()) {
        throw SettingError("environment " + var + ": " + problem);
      }
    }
  }
}

std::string defaultSettingsPath(const std::string& sceneFile) {
  // Goes up from the scene's folder to its parent: "assets/scenes/main.json" gives
  // "assets/settings/publisher.json", and a bare file name gives "settings/publisher.json".
  std::filesystem::path scene(sceneFile);
  return (scene.parent_path().parent_path() / "settings" / "publisher.json").string();
}

}  // namespace Vantora
