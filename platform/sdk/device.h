#pragma once
// Device and app facts, and the advertising-identifier request. On desktop the values come from
// settings; a phone build answers from the operating system instead.

#include <functional>
#include <string>

#include "platform/core/main_thread_queue.h"
#include "platform/core/subscription.h"

namespace cf {

enum class PlatformKind { Desktop, Android, IOS };

/// "android", "ios" or "desktop".
const char* platformKindName(PlatformKind kind);
/// Reads "android", "ios" or "desktop"; false for anything else.
bool parsePlatformKind(const std::string& text, PlatformKind& out);

struct DeviceInfo {
  PlatformKind platform = PlatformKind::Desktop;  ///< what the game runs on
  std::string packageId;                          ///< the app's package identifier
  std::string deviceId;                           ///< the device's unique identifier
  std::string region = "US";                      ///< the device region; "US" without support
};

/// The operating system's advertising identifier, answered asynchronously on the main thread.
struct AdvertisingIdSource {
  bool available = false;        ///< the platform has an advertising identifier
  std::string advertisingId;     ///< what it answers
  bool trackingAllowed = false;  ///< whether the user allows tracking

  using Answer =
      std::function<void(const std::string& id, bool trackingAllowed, const std::string& error)>;
  /// Queues the answer on `mainThread`; it runs unless the returned token ended first. Where the
  /// platform has no advertising identifier: an inactive token and no answer.
  [[nodiscard]] Subscription request(MainThreadQueue& mainThread, Answer answer) const;
};

/// A stable identifier of this machine that reveals nothing of it: a digest of the system's
/// machine id, or empty when there is none.
std::string desktopDeviceId();

}  // namespace cf
