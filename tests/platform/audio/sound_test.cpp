#include "platform/audio/sound.h"

#include <gtest/gtest.h>

#include "platform/audio/synth.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace cf {
namespace {

constexpr float kFrame = 1 / 60.f;

// --- WAV ----------------------------------------------------------------------------------

TEST(Wav, EncodeThenDecodeGivesTheSameClip) {
  SoundClip clip;
  clip.sampleRate = 44100;
  clip.channels = 2;
  clip.samples = {0, 1, -1, 32767, -32768, 1234};
  SoundClip back;
  ASSERT_TRUE(decodeWav(encodeWav(clip), back));
  EXPECT_EQ(back.sampleRate, 44100);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.samples, clip.samples);
  EXPECT_EQ(back.frames(), 3u);
}

std::vector<std::uint8_t> eightBitWav() {
  SoundClip c;
  c.samples = {0, 0};
  std::vector<std::uint8_t> w = encodeWav(c);
  w[34] = 8;  // bits per sample
  w[32] = 1;  // block align
  w.resize(44);
  w[40] = 3;  // 3 data bytes (odd: padded)
  w.insert(w.end(), {128, 255, 0, 0});
  return w;
}

TEST(Wav, EightBitSamplesAreCentredOn128) {
  SoundClip back;
  ASSERT_TRUE(decodeWav(eightBitWav(), back));
  EXPECT_EQ(back.samples, (std::vector<std::int16_t>{0, 127 << 8, -128 << 8}));
}

TEST(Wav, RejectsWhatItCannotRead) {
  SoundClip c;
  c.samples = {1, 2, 3, 4};
  const std::vector<std::uint8_t> good = encodeWav(c);
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    std::size_t truncate;  // 0: keep the length
  };
  const Case cases[] = {
      {"NotRiff", 0, 'X', 0},
      {"NotPcm", 20, 3, 0},
      {"ThreeChannels", 22, 3, 0},
      {"TwentyFourBit", 34, 24, 0},
      {"DataLongerThanTheFile", 43, 0x7f, 0},
      {"NoDataChunk", 0, 'R', 36},
      {"TooShort", 0, 'R', 10},
  };
  for (const Case& k : cases) {
    std::vector<std::uint8_t> bytes = good;
    bytes[k.offset] = k.value;
    if (k.truncate) bytes.resize(k.truncate);
    SoundClip out;
    std::string error;
    EXPECT_FALSE(decodeWav(bytes, out, &error)) << k.name;
    EXPECT_FALSE(error.empty()) << k.name;
  }
}

TEST(Wav, ShippedClipsLoad) {
  for (const char* name : {"ball", "goal", "clear", "next_cup", "ranking"}) {
    auto clip = loadSoundClip(std::string(CUPFALL_ASSET_DIR) + "/audio/" + name + ".wav");
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip->name, name);
    EXPECT_GT(clip->seconds(), 0.02) << name;
    EXPECT_LT(clip->seconds(), 2.0) << name;
  }
}

TEST(Synth, ClipsStayWithinFullScaleAndEndSilent) {
  for (const SoundClip& clip : gameSoundSet()) {
    ASSERT_FALSE(clip.samples.empty()) << clip.name;
    int peak = 0;
    for (std::int16_t s : clip.samples)
      peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 3000) << clip.name;                               // audible
    EXPECT_LT(std::abs(int(clip.samples.back())), 100) << clip.name;  // no click at the end
  }
}

// --- sources on the null backend --------------------------------------------------------

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() {
    world.addSystem<SoundSystem>(world);
    auto c = std::make_shared<SoundClip>();
    c->sampleRate = 1000;
    c->samples.assign(500, 0);  // half a second
    clip = c;
    source = &world.create("Speaker").addComponent<SoundSource>();
    source->clip = clip;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i)
      world.step(kFrame);
  }

  World world;
  std::shared_ptr<const SoundClip> clip;
  SoundSource* source = nullptr;
};

TEST_F(SoundTest, PlaysForTheClipsLength) {
  source->play();
  EXPECT_TRUE(source->isPlaying());
  steps(29);
  EXPECT_TRUE(source->isPlaying());
  steps(1);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundTest, PlayAgainRestartsFromTheStart) {
  source->play();
  steps(20);
  source->play();
  steps(20);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->playCount(), 2);
  auto* backend = dynamic_cast<NullSoundBackend*>(&SoundSystem::of(world)->backend());
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->voiceCount(), 1u);  // the first play was cut off
}

TEST_F(SoundTest, PlaysOnRealTimeWhileGameTimeStandsStill) {
  world.setTimeScale(0);
  source->play();
  steps(30);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundTest, StopAndDisableEndTheSound) {
  source->play();
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->play();
  steps(100);
  EXPECT_TRUE(source->isPlaying());
  source->object().setActive(false);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundTest, PlayOnEnableStartsWhenTheObjectIsShown) {
  source->object().setActive(false);
  source->playOnEnable = true;
  source->object().setActive(true);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(SoundTest, VolumeIsKeptWithinZeroAndOne) {
  const float cases[][2] = {{0.2f, 0.2f}, {-0.05f, 0}, {1.3f, 1}};
  for (const auto& c : cases) {
    source->setVolume(c[0]);
    EXPECT_FLOAT_EQ(source->volume(), c[1]);
  }
}

TEST_F(SoundTest, CopyOfASourceDoesNotShareItsVoice) {
  source->play();
  SceneObject& copy = world.copy(source->object());
  SoundSource* other = copy.getComponent<SoundSource>();
  EXPECT_FALSE(other->isPlaying());
  other->stop();
  EXPECT_TRUE(source->isPlaying());
}

TEST(SoundWithoutSystem, StaysSilent) {
  World world;
  SoundSource& s = world.create("Speaker").addComponent<SoundSource>();
  auto clip = std::make_shared<SoundClip>();
  clip->samples.assign(100, 0);
  s.clip = clip;
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.playCount(), 0);
}

}  // namespace
}  // namespace cf
