/*
 * Builds the user's identifiers and posts an access report as an HTTP form, at most one successful
 * report per stored date. Orvane creates an Identifier, a Referrer and an Accessor, and the report
 * needs the first two to be ready. The Accessor compares the date saved under lastAccess with
 * today's, posts the form, and on failure waits and posts again up to a limit. The date is saved
 * after a successful answer, so a report that never got through is tried again in a later run.
 */
#include "services/orvane.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/net/md5.h"
#include "platform/sdk/device.h"
#include "platform/sdk/real_time_scheduler.h"
#include "platform/sdk/wall_clock.h"
#include "platform/storage/key_value_store.h"
#include "services/saved_keys.h"

namespace Vantora {

namespace {
// Default for a missing lastAccess entry; reading it back is how DidAccessToday recognises a first
// run.
constexpr const char* kNeverReported = "new";

// Needs a KeyValueStore service in the world: the result is dereferenced, while the clock and
// device lookups have fallbacks.
cf::KeyValueStore& storeOf(cf::World& world) {
  return *world.service<cf::KeyValueStore>();
}
cf::DeviceInfo deviceOf(cf::World& world) {
  auto* device = world.service<cf::DeviceInfo>();
  return device ? *device : cf::DeviceInfo{};
}
}  // namespace

// --- Identifier ---

Identifier::Identifier(cf::World& world, std::function<void()> ready)
    : onIdentifierReady(std::move(ready)), world_(world) {}

void Identifier::initialize() {
  auto* source = world_.service<cf::AdvertisingIdSource>();
  advertisingIdRequest_.reset();
  if (source) {
    advertisingIdRequest_ = source->request(
        world_.mainThread(), [this](const std::string& id, bool allowed, const std::string& error) {
          RequestAdvertisingIDCallback(id, allowed, error);
        });
  }
  // No source, or no request under way: the callback is run here with an empty id and tracking
  // off, so the identifier still becomes ready and the report is not held up.
  if (!advertisingIdRequest_.active())
    RequestAdvertisingIDCallback("", false, "no advertising identifier here");
}

void Identifier::RequestAdvertisingIDCallback(const std::string& advertisingId,
                                              bool trackingEnabled, const std::string&) {
  // The id and the tracking flag are stored before the ready callback runs, because the report
  // form that may follow reads both.
  forAdvertising = advertisingId;
  SetTrackingEnabled(trackingEnabled);
  isIdentifierReady = true;
  if (onIdentifierReady) onIdentifierReady();
}

// Created on first use and then kept in the store, so later calls return the same id although the
// time has moved on. Device id "abc" at second 100 gives the MD5 of "abc100"; without a clock the
// number is 0.
std::string Identifier::CustomUser() const {
  auto& store = storeOf(world_);
  if (!store.hasKey(keys::kCustomUserId)) {
    auto* clock = world_.service<cf::WallClock>();
    std::int64_t seconds = clock ? clock->unixSeconds() : 0;
    store.setString(keys::kCustomUserId, HashMd5(ForVendor() + std::to_string(seconds)));
  }
  return store.getString(keys::kCustomUserId, "");
}

std::string Identifier::ForVendor() const {
  return deviceOf(world_).deviceId;
}

// Reads as enabled until a first answer has been stored.
bool Identifier::TrackingEnabled() const {
  return storeOf(world_).getInt(keys::kTrackingEnabled, 1) == 1;
}

void Identifier::SetTrackingEnabled(bool enabled) {
  storeOf(world_).setInt(keys::kTrackingEnabled, enabled ? 1 : 0);
}

std::string Identifier::HashMd5(std::string_view strToEncrypt) {
  return cf::md5Hex(strToEncrypt);
}

// --- Referrer ---

void Referrer::initialize() {
  isReferrerReady = true;
  if (onReferrerReady) onReferrerReady();
}

// --- Accessor ---

namespace {
bool onPhone(const PublisherSettings& s) {
  return s.platformKind() != cf::PlatformKind::Desktop;
}
}  // namespace

// Phones retry up to 10 times against the access URL; desktop retries once, against the
// development URL.
Accessor::Accessor(cf::World& world, const PublisherSettings& settings)
    : RETRY_THRESHOLD(onPhone(settings) ? 10 : 1),
      url(onPhone(settings) ? settings.accessReportUrl : settings.developmentReportUrl),
      world_(world),
      settings_(settings) {}

void Accessor::Access(const Identifier& identifier) {
  if (!DidAccessToday()) CreateFormAndPost(identifier);
}

std::string Accessor::todayText() const {
  auto* clock = world_.service<cf::WallClock>();
  return clock ? cf::dateText(clock->utcNow()) : "";
}

// Also sets isInstall, which CreateFormAndPost reads, so this has to run before the form is built.
// With nothing stored it returns false and the report goes out as "install"; with an earlier date
// it goes out as "access".
bool Accessor::DidAccessToday() {
  std::string stored = storeOf(world_).getString(lastAccess, kNeverReported);
  isInstall = stored == kNeverReported;
  return stored == todayText();
}

std::string Accessor::Platform() const {
  switch (settings_.platformKind()) {
    case cf::PlatformKind::Android:
      return "android";
    case cf::PlatformKind::IOS:
      return "ios";
    case cf::PlatformKind::Desktop:
      break;
  }
  return "unknown";
}

std::string Accessor::CountryCode() const {
  std::string region = deviceOf(world_).region;
  return region.empty() ? "US" : region;
}

void Accessor::CreateFormAndPost(const Identifier& identifier) {
  // Kept in a member, so a retry posts the same fields again without rebuilding them.
  form = {{"cc", CountryCode()},
          {"platform", Platform()},
          {"package_name", deviceOf(world_).packageId},
          {"cuid", identifier.CustomUser()},
          {"idfv", identifier.ForVendor()},
          {"access_type", isInstall ? "install" : "access"}};
  if (identifier.TrackingEnabled()) form.push_back({"idfa", identifier.ForAdvertising()});
  // Set before PostAccess, which clears it again when there is no HTTP client.
  inFlight_ = true;
  PostAccess();
}

void Accessor::PostAccess() {
  auto* http = world_.service<cf::HttpClient>();
  if (!http) {
    inFlight_ = false;
    return;
  }
  request_ = http->postForm({url, form, settings_.reportTimeoutSeconds},
                            [this](const cf::HttpResponse& r) { OnPostDone(r); });
}

void Accessor::OnPostDone(const cf::HttpResponse& response) {
  if (!response.networkError && !response.httpError) {
    cf::log::info("[ORVANE] SUCCESSFUL: " + std::to_string(response.responseCode));
    // Stores the date at the time of the answer, not of the first attempt.
    storeOf(world_).setString(lastAccess, todayText());
    inFlight_ = false;
    return;
  }
  // With a threshold of 10, a failure that finds retryCount at 9 raises it to 10 and posts once
  // more; the next failure finds 10 and gives up.
  if (retryCount >= RETRY_THRESHOLD) {
    inFlight_ = false;  // the next run tries again
    return;
  }
  ++retryCount;
  cf::log::info("[ORVANE] ERROR: " + std::to_string(response.responseCode));
  auto* scheduler = world_.system<cf::RealTimeScheduler>();
  if (!scheduler) scheduler = &world_.addSystem<cf::RealTimeScheduler>(world_);
  // inFlight_ stays true during the wait, so Orvane::initialize keeps this accessor and the
  // pending retry with it.
  retryWait_ = scheduler->after(settings_.reportRetrySeconds, [this] { PostAccess(); });
}

// --- Orvane ---

Orvane::Orvane(cf::World& world, PublisherSettings settings, bool postsAccessReport)
    : world_(world), settings_(std::move(settings)), postsAccessReport_(postsAccessReport) {}

// Can be called before AfterSceneLoad, as when analytics becomes ready early; the identifier is
// then set up on demand.
std::string Orvane::CustomUserID() {
  if (!identifier_) initialize();
  return identifier_->CustomUser();
}

void Orvane::AfterSceneLoad() {
  initialize();
}

void Orvane::initialize() {
  cf::log::info("[ORVANE] INIT");
  identifier_ = std::make_unique<Identifier>(world_, [this] { OnIdentifierReady(); });
  referrer_ = std::make_unique<Referrer>([this] { OnReferrerReady(); });
  // A report in flight keeps its accessor, so its answer is still handled and not sent twice.
  if (!accessor_ || !accessor_->inFlight()) {
    accessor_ = std::make_unique<Accessor>(world_, settings_);
  }
  // Started once all three objects exist, since either call can run its ready callback before
  // returning, and the readiness check and the report use all of them.
  identifier_->initialize();
  referrer_->initialize();
}

bool Orvane::IsReadyToAccess() const {
  return identifier_ && referrer_ && identifier_->IsIdentifierReady() &&
         referrer_->IsReferrerReady();
}

void Orvane::TryToSetAccessReady() {
  if (IsReadyToAccess()) OnAccessReady();
}

void Orvane::OnAccessReady() {
  // One report per run: a second initialise must not post again the same day.
  if (reportStarted_) return;
  if (!postsAccessReport_) return;
  if (accessor_->url.empty()) return;  // a build without a report endpoint
  // A date match returns without setting reportStarted_, so a later initialise in the same run can
  // still post once the date has changed.
  if (accessor_->DidAccessToday()) return;
  reportStarted_ = true;
  accessor_->CreateFormAndPost(*identifier_);
}

}  // namespace Vantora
