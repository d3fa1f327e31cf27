#pragma once
// The analytics SDK as the game sees it, as a stand-in: the dependency check runs on a worker
// thread of its own (as the real one does) and its answer is handed to the main thread, and
// every event is written to a local analytics log, one JSON object per line, that a person can
// read:
//
//   {"time":"2026-12-25T05:20:11Z","event":"Try","user":"3f2a...","params":{"Stage":"Stage 5",...}}
//
// Setup: world.emplaceService<cf::AnalyticsSdk>(settings).

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/core/checked_file.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/subscription.h"

namespace cf {

class WallClock;

enum class DependencyStatus {
  Available,
  Disabled,
  Invalid,
  Missing,
  NoPermission,
  Updating,
  NeedsUpdate,
  Other,
};

/// The status's name as the SDK writes it ("Available", "Missing", ...).
const char* dependencyStatusName(DependencyStatus status);

/// One event parameter: text, or a number for revenue values.
struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, double> value;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParameter> parameters;
};

struct AnalyticsSettings {
  std::filesystem::path logFile;  ///< the analytics log; empty: events are kept in memory only
  double dependencyCheckSeconds = 0.2;  ///< how long the check takes on its worker thread
  DependencyStatus dependencyResult = DependencyStatus::Available;  ///< what the check finds
};

class AnalyticsSdk {
 public:
  // The SDK's predefined names.
  static constexpr const char* kEventAppOpen = "app_opened";
  static constexpr const char* kEventLevelStart = "level_began";
  static constexpr const char* kEventLevelEnd = "level_ended";
  static constexpr const char* kParameterLevelName = "level_label";

  /// `clock` (not owned, may be null) stamps the log lines.
  explicit AnalyticsSdk(AnalyticsSettings settings = {}, const WallClock* clock = nullptr);
  /// Waits for a dependency check still running.
  ~AnalyticsSdk();
  AnalyticsSdk(const AnalyticsSdk&) = delete;
  AnalyticsSdk& operator=(const AnalyticsSdk&) = delete;

  using CheckDone = std::function<void(DependencyStatus)>;
  /// Checks the SDK's dependencies on the SDK's worker thread; `done` runs on `mainThread`
  /// unless the returned token ended first. `mainThread` must outlive the SDK.
  [[nodiscard]] Subscription verifyDependencies(MainThreadQueue& mainThread, CheckDone done);
  void setUserId(std::string id);
  void logEvent(const std::string& name, std::vector<AnalyticsParameter> parameters = {});

  /// The events kept in memory: the most recent ones of this run, oldest first.
  static constexpr std::size_t kKeptEvents = 256;

  /// The last kKeptEvents events logged in this run, oldest first (the log file has them all).
  const std::deque<AnalyticsEvent>& events() const { return events_; }
  /// Every event logged in this run, kept or not.
  std::size_t eventsLogged() const { return eventsLogged_; }
  const std::string& userId() const { return userId_; }

 private:
  void writeLine(const AnalyticsEvent& event);

  AnalyticsSettings settings_;
  const WallClock* clock_;
  std::thread checker_;
  std::string userId_;
  std::deque<AnalyticsEvent> events_;
  std::size_t eventsLogged_ = 0;
  OutputFileStream log_;
  bool logOpened_ = false;
};

}  // namespace cf
