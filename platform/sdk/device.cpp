/*
 * Converts platform kinds to names and back, queues a cancellable advertising-identifier answer,
 * and derives a desktop device id from the system's machine id.
 */
#include "platform/sdk/device.h"

#include <memory>

#include "platform/core/checked_file.h"
#include "platform/net/md5.h"

namespace cf {

const char* platformKindName(PlatformKind kind) {
  switch (kind) {
    case PlatformKind::Android:
      return "android";
    case PlatformKind::IOS:
      return "ios";
    case PlatformKind::Desktop:
      break;
  }
  return "desktop";
}

bool parsePlatformKind(const std::string& text, PlatformKind& out) {
  for (auto kind : {PlatformKind::Desktop, PlatformKind::Android, PlatformKind::IOS}) {
    if (text == platformKindName(kind)) {
      out = kind;
      return true;
    }
  }
  return false;
}

Subscription AdvertisingIdSource::request(MainThreadQueue& mainThread, Answer answer) const {
  if (!available) return {};
  // The queued task owns the handler and the token's callback holds only a weak reference, so
  // ending the token early empties the function in place and the task then finds nothing to call.
  auto handler = std::make_shared<Answer>(std::move(answer));
  mainThread.post([handler, id = advertisingId, allowed = trackingAllowed] {
    if (*handler) (*handler)(id, allowed, "");
  });
  std::weak_ptr<Answer> weak = handler;
  return Subscription([weak] {
    if (auto h = weak.lock()) *h = nullptr;
  });
}

std::string desktopDeviceId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    // The id is 32 hex digits and a line end; anything much longer is no machine id.
    FileRead read = readWholeFile(path, 4096);
    // Without a separator the whole text is kept; a file that starts with one gives an empty id,
    // so the next path is tried.
    std::string id = read.bytes.substr(0, read.bytes.find_first_of(" \t\r\n"));
    if (!id.empty()) return md5Hex("cupfall-device:" + id);
  }
  return {};
}

}  // namespace cf
