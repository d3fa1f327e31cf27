#pragma once
// The cross-promotion button: plays a short clip of another of the publisher's games and opens
// that game's store page when tapped. The entries come from the "VideoList" record
// (assets/video_list.json); each time the button becomes visible, or the app regains focus
// while it is, one entry is picked at random by weight.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/subscription.h"
#include "platform/sdk/device.h"
#include "platform/sdk/video_player.h"

namespace Vantora {

struct VideoAndUrl {
  std::string name;                                ///< used in the warnings
  std::shared_ptr<const cf::VideoClip> videoClip;  ///< the clip; null when it was not found
  float weight = 1;                                ///< relative chance of being picked
  std::string iosUrl;
  std::string androidUrl;
  /// The store page of the platform the game runs on (Android's on desktop).
  const std::string& url(cf::PlatformKind platform) const {
    return platform == cf::PlatformKind::IOS ? iosUrl : androidUrl;
  }
};

/// The "VideoList" record.
struct CPVideoList {
  std::vector<VideoAndUrl> list;
  std::size_t count() const { return list.size(); }
  /// Entry i; an index outside the list is an error (throws std::out_of_range).
  const VideoAndUrl& operator[](std::size_t i) const { return list.at(i); }
};

/// Reads the record; clips are looked up as `clipsDir`/<videoClip>.json (a missing clip leaves
/// the entry without a video). Throws cf::DataError naming the file, the entry and the field.
CPVideoList loadVideoList(const std::string& path, const std::string& clipsDir);

class CPButton : public cf::ComponentOf<CPButton> {
 public:
  cf::VideoPlayer* _vp = nullptr;         ///< scene-set, else the player on this object
  std::optional<CPVideoList> _videoList;  ///< scene-set, else the "VideoList" record
  int _mediaIndex = 0;                    ///< the entry shown

  CPButton() = default;
  CPButton(const CPButton& other);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override { stopPlayback(); }
  void OnFocus(bool hasFocus) override;

  /// Picks an entry by weight and plays its clip.
  void shuffleVideo();
  void stopPlayback();
  /// Opens the store page of the entry shown.
  void linkToStore();
  /// False once the list turned out empty and the button put itself away.
  bool usable() const { return usable_; }

 private:
  void cleanList();
  int pick();
  cf::PlatformKind platform() const;

  bool usable_ = true;
  cf::Subscription click_;
};

}  // namespace Vantora
