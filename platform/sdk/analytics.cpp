#include "platform/sdk/analytics.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/sdk/wall_clock.h"

namespace cf {

const char* dependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::Disabled:
      return "Disabled";
    case DependencyStatus::Invalid:
      return "Invalid";
    case DependencyStatus::Missing:
      return "Missing";
    case DependencyStatus::NoPermission:
      return "NoPermission";
    case DependencyStatus::Updating:
      return "Updating";
    case DependencyStatus::NeedsUpdate:
      return "NeedsUpdate";
    case DependencyStatus::Other:
      break;
  }
  return "Other";
}

AnalyticsSdk::AnalyticsSdk(AnalyticsSettings settings, const WallClock* clock)
    : settings_(std::move(settings)), clock_(clock) {}

AnalyticsSdk::~AnalyticsSdk() {
  if (checker_.joinable()) checker_.join();
}

void AnalyticsSdk::verifyDependencies(CheckDone done) {
  if (checker_.joinable()) checker_.join();
  auto seconds = settings_.dependencyCheckSeconds;
  auto result = settings_.dependencyResult;
  checker_ = std::thread([done = std::move(done), seconds, result] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    done(result);
  });
}

void AnalyticsSdk::setUserId(std::string id) {
  userId_ = std::move(id);
}

void AnalyticsSdk::logEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
  events_.push_back({name, std::move(parameters)});
  writeLine(events_.back());
}

void AnalyticsSdk::writeLine(const AnalyticsEvent& event) {
  if (settings_.logFile.empty()) return;
  if (!logOpened_) {
    logOpened_ = true;
    std::error_code ignored;
    std::filesystem::create_directories(settings_.logFile.parent_path(), ignored);
    log_.open(settings_.logFile, std::ios::app | std::ios::binary);
    if (!log_) log::error("cannot write the analytics log " + settings_.logFile.string());
  }
  if (!log_) return;
  nlohmann::ordered_json line;
  if (clock_) {
    CivilTime t = civilFromTicks(clock_->utcNow());
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    line["time"] = stamp;
  }
  line["event"] = event.name;
  line["user"] = userId_;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const auto& p : event.parameters)
    std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  line["params"] = params;
  log_ << line.dump() << '\n';
  log_.flush();
}

}  // namespace cf
