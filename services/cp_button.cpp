/*
 * Reads the list of promoted games and runs the button that shows them. OnCreate takes its own
 * copy of the world's list when the scene set none, then cleanList drops the entries that cannot
 * be shown or opened and sorts the rest; only after that may pick index into it. The picked index
 * is kept in _mediaIndex, which both the clip and the store link use, so a tap opens the game
 * being shown. An empty list turns usable_ off for good.
 */
#include "services/cp_button.h"

#include <algorithm>

#include "platform/core/checked_file.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/scene/data_value.h"
#include "platform/sdk/url_opener.h"
#include "platform/ui/widgets.h"

namespace Vantora {

namespace {
// The most bytes read of the list: a few kilobytes today.
constexpr std::size_t kMostVideoListBytes = 1u << 20;

// A missing field and an explicit null both give an empty text; any other non-text value throws,
// with `where` naming the file and entry.
std::string textField(const cf::DataValue& entry, const std::string& field,
                      const std::string& where) {
  const cf::DataValue* v = entry.find(field);
  if (!v || v->isNull()) return {};
  if (!v->isText()) throw cf::DataError(where + ": field '" + field + "': expected a text");
  return v->asText();
}
}  // namespace

CPVideoList loadVideoList(const std::string& path, const std::string& clipsDir) {
  cf::DataValue doc = cf::loadDataFile(path, kMostVideoListBytes);
  const cf::DataValue* list = doc.isObject() ? doc.find("list") : nullptr;
  if (!list || !list->isArray()) throw cf::DataError(path + ": field 'list': expected a list");
  CPVideoList out;
  for (std::size_t i = 0; i < list->asArray().size(); ++i) {
    const cf::DataValue& e = list->asArray()[i];
    std::string where = path + ": list[" + std::to_string(i) + "]";
    if (!e.isObject()) throw cf::DataError(where + ": expected an object");
    VideoAndUrl entry;
    entry.name = textField(e, "name", where);
    entry.iosUrl = textField(e, "iosUrl", where);
    entry.androidUrl = textField(e, "androidUrl", where);
    if (const cf::DataValue* w = e.find("weight")) {
      if (!w->isNumber() || w->asNumber() < 0) {
        throw cf::DataError(where + ": field 'weight': expected a number of 0 or more");
      }
      entry.weight = static_cast<float>(w->asNumber());
    }
    // A name holding '/' or '..' is not looked up, so clips come only from clipsDir itself; the
    // entry keeps a null clip and cleanList later drops it.
    std::string clip = textField(e, "videoClip", where);
    std::string clipFile = clipsDir + "/" + clip + ".json";
    // A clip that is not there leaves the entry without one; one that is there must load.
    if (!clip.empty() && clip.find('/') == std::string::npos &&
        clip.find("..") == std::string::npos) {
      cf::FileCheck check = cf::checkFile(clipFile);
      if (check.status == cf::FileCheck::Status::Refused)
        throw cf::DataError(where + ": field 'videoClip': " + clipFile + ": " + check.problem);
      if (check.status == cf::FileCheck::Status::Regular)
        entry.videoClip = cf::loadVideoClip(clipFile, clip);
    }
    out.list.push_back(std::move(entry));
  }
  return out;
}

// click_ and usable_ start from their defaults: the click handler captures the `this` of the
// button that subscribed, so a copy needs its own OnCreate to get one.
CPButton::CPButton(const CPButton& other)
    : cf::ComponentOf<CPButton>(other),
      _vp(other._vp),
      _videoList(other._videoList),
      _mediaIndex(other._mediaIndex) {}

cf::PlatformKind CPButton::platform() const {
  auto* device = world().service<cf::DeviceInfo>();
  return device ? device->platform : cf::PlatformKind::Desktop;
}

void CPButton::OnCreate() {
  if (!_videoList) {
    if (auto* record = world().service<CPVideoList>()) _videoList = *record;
  }
  if (!_vp) _vp = object().getComponent<cf::VideoPlayer>();
  // Cleaning comes before the emptiness test, so a list whose entries all lack a clip or url
  // counts as empty too.
  cleanList();
  if (!_videoList || _videoList->list.empty()) {
    cf::log::error("No CP video and url found!");
    // Put away, not destroyed: the HUD keeps a reference to this object.
    usable_ = false;
    object().setActive(false);
    return;
  }
  std::vector<cf::UiButton*> buttons;
  object().getComponentsInChildren(buttons);
  if (!buttons.empty()) click_ = buttons.front()->onClick.subscribe([this] { linkToStore(); });
}

void CPButton::OnEnable() {
  if (!usable_) {
    object().setActive(false);  // shown again by the HUD: stays away
    return;
  }
  shuffleVideo();
}

void CPButton::cleanList() {
  if (!_videoList) return;
  auto& list = _videoList->list;
  cf::PlatformKind kind = platform();
  // Backwards, so an erase shifts only entries already checked and none is skipped.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i].url(kind).empty() || !list[i].videoClip) {
      cf::log::warning("Removing " + list[i].name +
                       " because it does not contain store url or video");
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Heaviest first; a strict ordering on the weights, equal weights keep their order.
  std::stable_sort(list.begin(), list.end(),
                   [](const VideoAndUrl& a, const VideoAndUrl& b) { return a.weight > b.weight; });
}

// Treats the weights as consecutive stretches of the range up to their sum. With weights 3 and 1,
// a draw of 3.5 is not below 3, becomes 0.5, and is below 1, so entry 1 is taken. The loop never
// matches an entry of weight 0. The list must be set, which shuffleVideo checks first.
int CPButton::pick() {
  const auto& list = _videoList->list;
  float sum = 0;
  for (const auto& e : list)
    sum += e.weight;
  float r = world().random().range(0.0f, sum);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (r < list[i].weight) return static_cast<int>(i);
    r -= list[i].weight;
  }
  return _mediaIndex;  // r came out equal to the sum: keep the entry shown before
}

void CPButton::shuffleVideo() {
  if (!usable_ || !_videoList || _videoList->list.empty()) return;
  _mediaIndex = pick();
  if (_vp) {
    _vp->clip = (*_videoList)[static_cast<std::size_t>(_mediaIndex)].videoClip;
    _vp->play();
  }
}

void CPButton::stopPlayback() {
  if (_vp) _vp->stop();
}

void CPButton::OnFocus(bool hasFocus) {
  if (!hasFocus) {
    stopPlayback();
  } else if (live()) {
    shuffleVideo();
  }
}

void CPButton::linkToStore() {
  if (!usable_ || !_videoList) return;
  auto* opener = world().service<cf::UrlOpener>();
  if (!opener) return;
  // cleanList judged the entries with the same platform(), so the url of a kept entry is not
  // empty.
  opener->open((*_videoList)[static_cast<std::size_t>(_mediaIndex)].url(platform()));
}

}  // namespace Vantora
