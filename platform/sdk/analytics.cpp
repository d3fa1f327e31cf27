/*
 * Reports a configured dependency status after a delay and logs events to memory and, if a path is
 * set, to a file. verifyDependencies waits on a worker thread, or by polling in the browser build,
 * and delivers through the main-thread queue. logEvent stores the event first, then writeLine
 * appends the stored copy as one JSON object per line.
 */
#include "platform/sdk/analytics.h"

#include <chrono>
#include <memory>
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
  // Destroying a joinable std::thread ends the program, so this waits, for up to the whole check
  // delay if one has just begun.
  if (checker_.joinable()) checker_.join();
}

Subscription AnalyticsSdk::verifyDependencies(MainThreadQueue& mainThread, CheckDone done) {
  // Only one worker exists at a time: a second call blocks until the earlier one has posted its
  // result. The queue is captured by reference and must outlive the check.
  if (checker_.joinable()) checker_.join();
  auto seconds = settings_.dependencyCheckSeconds;
  auto result = settings_.dependencyResult;
  // Only the main thread reads or clears the handler: the worker hands the result over.
  auto handler = std::make_shared<CheckDone>(std::move(done));
#ifdef __EMSCRIPTEN__
  // The browser build has no threads: the check waits in the main-thread queue instead, looked
  // at once a frame until its time has passed.
  auto due =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
  // The function refers to itself weakly, since a strong reference would be a cycle that is never
  // freed. The queued callbacks hold the strong one.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&mainThread, handler, result, due, weakPoll = std::weak_ptr(poll)] {
    if (std::chrono::steady_clock::now() < due) {
      if (auto again = weakPoll.lock()) mainThread.post([again] { (*again)(); });
      return;
    }
    if (*handler) (*handler)(result);
  };
  mainThread.post([poll] { (*poll)(); });
#else
  checker_ = std::thread([&mainThread, handler, seconds, result] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    mainThread.post([handler, result] {
      if (*handler) (*handler)(result);
    });
  });
#endif
  std::weak_ptr<CheckDone> weak = handler;
  return Subscription([weak] {
    // Cancelling does not stop the wait; it empties the handler, so the posted call finds nothing
    // to run. If the handler is already gone, this does nothing.
    if (auto h = weak.lock()) *h = nullptr;
  });
}

void AnalyticsSdk::setUserId(std::string id) {
  userId_ = std::move(id);
}

void AnalyticsSdk::logEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
  // A long run logs events for ever: memory keeps only the recent ones.
  if (events_.size() == kKeptEvents) events_.pop_front();
  events_.push_back({name, std::move(parameters)});
  ++eventsLogged_;
  writeLine(events_.back());
}

void AnalyticsSdk::writeLine(const AnalyticsEvent& event) {
  if (settings_.logFile.empty()) return;
  if (!logOpened_) {
    // Set before the attempt, so a failed open is reported once and not retried for each event;
    // later events then stay in memory only.
    logOpened_ = true;
    std::error_code ignored;
    std::filesystem::create_directories(settings_.logFile.parent_path(), ignored);
    if (!log_.open(settings_.logFile.string(), OutputFile::Mode::Append)) {
      log::error("cannot write the analytics log " + settings_.logFile.string() + " (" +
                 log_.problem() + ")");
    }
  }
  if (!log_) return;
  nlohmann::ordered_json line;
  // Without a clock the line has no "time" key.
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
  // Each value keeps its own JSON type, and if two parameters share a name the later one wins.
  for (const auto& p : event.parameters)
    std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  line["params"] = params;
  log_ << line.dump() << '\n';
  log_.flush();
}

}  // namespace cf
