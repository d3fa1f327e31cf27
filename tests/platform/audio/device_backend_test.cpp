/*
 * Names an SDL audio driver that does not exist, opens the device backend and checks that sources
 * still count as playing while the log warns once.
 */
#include "platform/audio/sdl/sdl_sound_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace cf {
namespace {

TEST(DeviceSoundBackend, WithoutADeviceTheGameRunsSilentlyAndSaysSoOnce) {
  // A driver that cannot exist stands for a machine without a sound card.
  setenv("SDL_AUDIODRIVER", "cupfall_no_such_driver", 1);
  // Capturing starts before the backend opens, so a warning given while opening is counted too.
  LogCapture log;
  World world;
  world.addSystem<SoundSystem>(world, openDeviceSoundBackend());
  EXPECT_TRUE(SoundSystem::of(world)->backend().silent());

  SoundSource& s = world.create("Speaker").addComponent<SoundSource>();
  auto clip = std::make_shared<SoundClip>();
  clip->samples.assign(2205, 0);
  s.clip = clip;
  // Five plays give a repeated warning five chances to show up.
  for (int i = 0; i < 5; ++i) {
    s.play();
    world.step(1 / 60.f);
  }
  EXPECT_TRUE(s.isPlaying());
  int warnings = 0;
  for (const LogLine& line : log.lines()) {
    if (line.text.find("silently") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace cf
