#pragma once
// A small video player for short promotional clips: a clip is a list of frame pictures shown
// at a fixed rate (assets/clips/<name>.json, written by tools/make-publisher-assets.py). The
// player shows the current frame in the UiImage on its object and advances on real time.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace cf {

struct VideoClip {
  std::string name;                 ///< the clip's name, e.g. "stack-tower"
  float fps = 8;                    ///< frames per second
  bool loop = true;                 ///< start again after the last frame
  std::vector<std::string> frames;  ///< picture resource names, in order
  /// Seconds of one pass through the frames.
  float duration() const { return frames.empty() || fps <= 0 ? 0 : frames.size() / fps; }
};

/// Reads a clip file; throws DataError naming the file and field when it is wrong.
std::shared_ptr<const VideoClip> loadVideoClip(const std::string& path, const std::string& name);

class VideoPlayer : public ComponentOf<VideoPlayer> {
 public:
  std::shared_ptr<const VideoClip> clip;  ///< what plays; set before play()

  /// Starts the clip from its first frame.
  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  /// The frame on screen (0 when stopped).
  int frame() const { return frame_; }

  void OnUpdate() override;
  void OnDisable() override { stop(); }

 private:
  void show();
  bool playing_ = false;
  double startedAt_ = 0;
  int frame_ = 0;
};

}  // namespace cf
