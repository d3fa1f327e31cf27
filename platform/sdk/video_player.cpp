/*
 * Loads clip descriptions from JSON and plays them as a sequence of pictures. Loading checks each
 * field before use, so a clip it returns has a positive rate and at least one named frame. During
 * playback the frame is recomputed on each update from the real time since play(), not counted up,
 * so slow updates skip frames instead of slowing the clip.
 */
#include "platform/sdk/video_player.h"

#include <filesystem>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/scene/data_value.h"
#include "platform/ui/picture_source.h"
#include "platform/ui/widgets.h"

namespace cf {

namespace {
// The most bytes read of a clip file: a few hundred today.
constexpr std::size_t kMostClipBytes = 1u << 20;
}  // namespace

std::shared_ptr<const VideoClip> loadVideoClip(const std::string& path, const std::string& name) {
  DataValue doc = loadDataFile(path, kMostClipBytes);
  auto fail = [&](const std::string& field, const std::string& what) {
    throw DataError(path + ": field '" + field + "': " + what);
  };
  if (!doc.isObject()) throw DataError(path + ": a clip must be an object");
  auto clip = std::make_shared<VideoClip>();
  clip->name = name;
  const DataValue* fps = doc.find("fps");
  if (!fps || !fps->isNumber() || fps->asNumber() <= 0) fail("fps", "expected a number above 0");
  clip->fps = static_cast<float>(fps->asNumber());
  if (const DataValue* loop = doc.find("loop")) {
    if (!loop->isBool()) fail("loop", "expected true or false");
    clip->loop = loop->asBool();
  }
  const DataValue* frames = doc.find("frames");
  if (!frames || !frames->isArray() || frames->asArray().empty()) {
    fail("frames", "expected a list of at least one picture name");
  }
  for (std::size_t i = 0; i < frames->asArray().size(); ++i) {
    const DataValue& f = frames->asArray()[i];
    if (!f.isText() || f.asText().empty())
      fail("frames[" + std::to_string(i) + "]", "expected a picture name");
    // Frames are pictures of the assets folder that holds the clips folder.
    auto assets = std::filesystem::path(path).parent_path().parent_path().string();
    // Two parents up from "assets/clips/a.json" is "assets", the folder the frame names are
    // checked against.
    if (std::string problem = checkPictureSource(assets, f.asText()); !problem.empty()) {
      fail("frames[" + std::to_string(i) + "]", problem);
    }
    clip->frames.push_back(f.asText());
  }
  return clip;
}

void VideoPlayer::play() {
  if (!clip || clip->frames.empty()) return;
  playing_ = true;
  startedAt_ = world().time().realtime;
  frame_ = 0;
  show();
}

// The image is not touched here, so it keeps the last picture it was given.
void VideoPlayer::stop() {
  playing_ = false;
  frame_ = 0;
}

void VideoPlayer::OnUpdate() {
  if (!playing_ || !clip) return;
  auto n = static_cast<int>(clip->frames.size());
  auto passed = static_cast<int>((world().time().realtime - startedAt_) * clip->fps);
  // With 10 frames at 8 per second, 1.5 seconds give 12 passed frames: a looping clip shows frame
  // 2, any other stays on frame 9 and still counts as playing until stop().
  frame_ = clip->loop ? passed % n : std::min(passed, n - 1);
  show();
}

void VideoPlayer::show() {
  // An object without a UiImage shows nothing, while the frame number still advances.
  if (auto* image = object().getComponent<UiImage>()) image->picture = clip->frames[frame_];
}

}  // namespace cf
