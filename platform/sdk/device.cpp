#include "platform/sdk/device.h"

#include <fstream>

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

bool AdvertisingIdSource::request(MainThreadQueue& mainThread, Answer answer) const {
  if (!available) return false;
  mainThread.post([answer = std::move(answer), id = advertisingId, allowed = trackingAllowed] {
    answer(id, allowed, "");
  });
  return true;
}

std::string desktopDeviceId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in >> id && !id.empty()) return md5Hex("cupfall-device:" + id);
  }
  return {};
}

}  // namespace cf
