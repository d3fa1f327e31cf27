/*
 * Checks sound handling from file bytes to playback, without needing an audio device. The first
 * tests pass clips through the WAV encoder, decoder and file functions, including damaged bytes
 * and paths that are not regular files. The next render recipes from JSON and compare the samples
 * with the WAV files kept in the asset folder. The last ones play a source in a small world on a
 * backend that makes no sound, where time moves only when a test steps the world, so lengths can
 * be checked to the frame.
 */
#include "platform/audio/sound.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/audio/sound_recipes.h"
#include "platform/audio/synth.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace cf {
namespace {

constexpr float kFrame = 1 / 60.f;
const std::string kRecipes = std::string(CUPFALL_ASSET_DIR) + "/audio/recipes.json";

// --- WAV ----------------------------------------------------------------------------------

TEST(Wav, EncodeThenDecodeGivesTheSameClip) {
  SoundClip clip;
  clip.sampleRate = 44100;
  clip.channels = 2;
  // Both ends of the 16-bit range and the values around zero are here, so a slip in sign or byte
  // order changes at least one sample.
  clip.samples = {0, 1, -1, 32767, -32768, 1234};
  SoundClip back;
  ASSERT_TRUE(decodeWav(encodeWav(clip), back));
  EXPECT_EQ(back.sampleRate, 44100);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.samples, clip.samples);
  // A frame holds one sample for each channel: 6 samples over 2 channels make 3 frames.
  EXPECT_EQ(back.frames(), 3u);
}

// Builds an 8-bit file by patching the header of an encoded 16-bit one. The two samples give 4
// data bytes, so the upper bytes of the size field are already zero and setting its lowest byte at
// offset 40 is enough.
std::vector<std::uint8_t> eightBitWav() {
  SoundClip c;
  c.samples = {0, 0};
  std::vector<std::uint8_t> w = encodeWav(c);
  w[34] = 8;  // bits per sample
  w[32] = 1;  // block align
  // Cuts off the 16-bit data and keeps the 44 header bytes; the new data goes in right behind
  // them.
  w.resize(44);
  w[40] = 3;  // 3 data bytes (odd: padded)
  // Three samples and the pad byte that brings the odd-sized chunk to an even length. The pad must
  // not come back as a fourth sample.
  w.insert(w.end(), {128, 255, 0, 0});
  return w;
}

TEST(Wav, EightBitSamplesAreCentredOn128) {
  SoundClip back;
  ASSERT_TRUE(decodeWav(eightBitWav(), back));
  // 8-bit WAV samples are unsigned: 128 is taken off and the rest moved to the high byte, so 128
  // gives 0, 255 gives 127 << 8 and 0 gives -128 << 8.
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
  // Each case overwrites one byte of a good file and may then shorten it. Writing 'R' at offset 0
  // changes nothing, so those two cases test the cut alone: 36 bytes end just before the data
  // chunk's header, 10 are fewer than the 12-byte RIFF header. 0x7f at offset 43 is the top byte
  // of the data size and claims about 2 GB.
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

TEST(Wav, SoundFileThatIsNoFileIsRefusedAtOnce) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("cupfall-sound-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.wav");
  ::mkfifo((dir / "pipe.wav").c_str(), 0600);
  fs::create_symlink("/dev/zero", dir / "zero.wav");
  // The link points at itself, so resolving it can never reach a file.
  fs::create_symlink("loop.wav", dir / "loop.wav");
  {
    std::ofstream big(dir / "big.wav", std::ios::binary);
    // Seeking to the limit and writing one byte there makes the file exactly one byte too long,
    // without writing the 16 MB before it.
    big.seekp(static_cast<std::streamoff>(kMaxSoundFileBytes));
    big.put('\0');
  }
  struct Case {
    const char* file;
    const char* problem;
  };
  const Case cases[] = {
      {"folder.wav", "not a regular file (a directory)"},
      {"pipe.wav", "not a regular file (a pipe)"},  // a blocking read waits for a writer
      {"zero.wav", "not a regular file (a character device)"},  // read until memory runs out
      {"loop.wav", "cannot be read (Too many levels of symbolic links)"},
      {"big.wav", "too large (16777217 bytes, at most 16777216)"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a message logged for an earlier file cannot satisfy this
    // one.
    LogCapture capture;
    std::string why;
    EXPECT_EQ(loadSoundClip((dir / c.file).string(), &why), nullptr) << c.file;
    EXPECT_EQ(why, c.problem) << c.file;
    EXPECT_TRUE(capture.contains((dir / c.file).string() + ": " + c.problem)) << c.file;
  }
  fs::remove_all(dir);
}

TEST(Wav, SavingOverAPipeIsRefusedWithoutWaitingForAReader) {
  namespace fs = std::filesystem;
  fs::path pipe = fs::temp_directory_path() / ("cupfall-sound-pipe-" + std::to_string(::getpid()));
  // Nothing opens the other end of this pipe, so an ordinary blocking open for writing would hang
  // the test here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  SoundClip c;
  c.samples = {1, 2};
  std::string why;
  EXPECT_FALSE(saveSoundClip(c, pipe.string(), &why));
  EXPECT_EQ(why, "not a regular file (a pipe)");
  fs::remove(pipe);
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
  for (const SoundRecipe& recipe : loadSoundRecipes(kRecipes)) {
    const SoundClip clip = renderSound(recipe);
    ASSERT_FALSE(clip.samples.empty()) << clip.name;
    // An int, because the magnitude of -32768 does not fit in 16 bits.
    int peak = 0;
    for (std::int16_t s : clip.samples)
      peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 3000) << clip.name;                               // audible
    EXPECT_LT(std::abs(int(clip.samples.back())), 100) << clip.name;  // no click at the end
  }
}

// The shipped clips were rendered while the recipes were still written in the synthesiser's
// code; the recipe file must give the same samples, so moving them to data changed no sound.
TEST(SoundRecipes, TheShippedRecipesRenderTheShippedClips) {
  std::vector<std::string> names;
  for (const SoundRecipe& recipe : loadSoundRecipes(kRecipes)) {
    names.push_back(recipe.name);
    auto shipped = loadSoundClip(std::string(CUPFALL_ASSET_DIR) + "/audio/" + recipe.name + ".wav");
    ASSERT_TRUE(shipped) << recipe.name;
    const SoundClip rendered = renderSound(recipe);
    EXPECT_EQ(rendered.sampleRate, shipped->sampleRate) << recipe.name;
    EXPECT_EQ(rendered.channels, shipped->channels) << recipe.name;
    // Compared inside EXPECT_TRUE, so a failure prints the recipe's name and not the samples.
    EXPECT_TRUE(rendered.samples == shipped->samples) << recipe.name;
  }
  // The order counts too: recipes must come back in this sequence, which is not alphabetical.
  EXPECT_EQ(names, (std::vector<std::string>{"ball", "goal", "clear", "next_cup", "ranking"}));
}

TEST(SoundRecipes, ASoundOfSeveralTonesPlaysThemOneAfterAnother) {
  const auto recipes = readSoundRecipes(
      parseData(R"({"format": "cupfall-sounds", "version": 1, "sounds": {"two": {"tones": [
        {"seconds": 0.1, "seed": 3}, {"seconds": 0.2, "noise": 0.5, "seed": 4}]}}})",
                "t"),
      "two.json");
  ASSERT_EQ(recipes.size(), 1u);
  const SoundClip clip = renderSound(recipes[0]);
  ToneRecipe second;
  second.seconds = 0.2f;
  second.noise = 0.5f;
  // The seed must be the 4 given to the second tone in the JSON, since the noise depends on it.
  // Fields not set here rely on a default ToneRecipe matching what the reader fills in.
  const SoundClip alone = synthesize(second, "x", 4);
  // The first tone's 0.1 s at 22050 samples a second is 2205 samples; the second must start right
  // after them, with no gap or overlap.
  ASSERT_EQ(clip.samples.size(), 2205u + alone.samples.size());
  EXPECT_TRUE(std::equal(alone.samples.begin(), alone.samples.end(), clip.samples.begin() + 2205));
}

TEST(SoundRecipes, BadFilesFailNamingTheFieldAndWhatWasWrong) {
  struct Case {
    const char* sounds;  // the "sounds" section, JSON text
    const char* message;
  };
  const Case cases[] = {
      {R"({})", "field 'sounds': expected an object of named sounds"},
      {R"({"pop": {}})", "field 'sounds.pop': misses \"tones\""},
      {R"({"pop": {"tones": []}})", "field 'sounds.pop.tones': expected a list of tones"},
      {R"({"pop": {"tone": []}})", "field 'sounds.pop.tone': unknown sound field"},
      {R"({"pop": {"tones": [{"pitch": 3}]}})", "field 'sounds.pop.tones[0].pitch': unknown tone"},
      {R"({"pop": {"tones": [{"seconds": 0}]}})", "field 'sounds.pop.tones[0].seconds': must be"},
      {R"({"pop": {"tones": [{"level": 1.5}]}})", "field 'sounds.pop.tones[0].level': must be"},
      {R"({"pop": {"tones": [{"noise": "lots"}]}})",
       "field 'sounds.pop.tones[0].noise': expected a number"},
      {R"({"pop": {"tones": [{"seed": 1.5}]}})",
       "field 'sounds.pop.tones[0].seed': expected a whole"},
      {R"({"pop": {"tones": [{"partials": [[440, 440]]}]}})",
       "field 'sounds.pop.tones[0].partials[0]': a partial is [startHz, endHz, gain]"},
      {R"({"pop": {"tones": [{"partials": [[0, 440, 1]]}]}})",
       "field 'sounds.pop.tones[0].partials[0][0]': must be"},
      {R"({"pop": {"tones": [{"sampleRate": 22050}, {"sampleRate": 44100}]}})",
       "field 'sounds.pop.tones': every tone of a sound has the same sampleRate"},
      // The name becomes a file name beside the others: no folders, no hidden files.
      {R"({"../pop": {"tones": [{}]}})", "field 'sounds.../pop': a sound's name is a plain file"},
  };
  // Each fragment is wrapped in an otherwise valid file, so the fault lies in the "sounds"
  // section. In the last case the path "sounds." joined to the name "../pop" reads
  // "sounds.../pop".
  for (const Case& c : cases) {
    const std::string text =
        std::string(R"({"format": "cupfall-sounds", "version": 1, "sounds": )") + c.sounds + "}";
    try {
      readSoundRecipes(parseData(text, "t"), "recipes.json");
      // Reached only when nothing was thrown; without it, a bad file that was accepted would pass
      // unnoticed.
      ADD_FAILURE() << c.sounds << " was read";
    } catch (const DataError& e) {
      // A substring search, so the table can hold just the start of a message, but the file name
      // must stand directly before the field.
      EXPECT_NE(std::string(e.what()).find(std::string("recipes.json: ") + c.message),
                std::string::npos)
          << c.sounds << ": " << e.what();
    }
  }
  EXPECT_THROW(readSoundRecipes(parseData(R"({"format": "sounds", "version": 1})", "t"), "r"),
               DataError);
  // An unknown key beside "sounds" is refused as well, not skipped.
  EXPECT_THROW(
      readSoundRecipes(parseData(R"({"format": "cupfall-sounds", "version": 1, "sounds": {"a":
        {"tones": [{}]}}, "extra": 1})",
                                 "t"),
                       "r"),
      DataError);
}

// --- sources on the null backend --------------------------------------------------------

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() {
    world.addSystem<SoundSystem>(world);
    auto c = std::make_shared<SoundClip>();
    c->sampleRate = 1000;
    // 500 samples at 1000 a second last 0.5 s, which is 30 steps of kFrame; the step counts in the
    // tests below rest on this.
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
  // Points into the world, which owns the component; it is not to be deleted here.
  SoundSource* source = nullptr;
};

TEST_F(SoundTest, PlaysForTheClipsLength) {
  source->play();
  EXPECT_TRUE(source->isPlaying());
  // 29 steps are 0.483 s, just short of the clip's end; the 30th reaches 0.5 s.
  steps(29);
  EXPECT_TRUE(source->isPlaying());
  steps(1);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundTest, PlayAgainRestartsFromTheStart) {
  source->play();
  steps(20);
  source->play();
  // 40 steps since the first play are 0.67 s, past the clip's end, but only 20 since the second,
  // so the source is still playing only if it began again.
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
  // These steps add up to the clip's full length in real time while game time advances by nothing.
  steps(30);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundTest, StopAndDisableEndTheSound) {
  source->play();
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->play();
  // 100 steps are more than three lengths of the clip, so only looping can keep it playing.
  steps(100);
  EXPECT_TRUE(source->isPlaying());
  source->object().setActive(false);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundTest, PlayOnEnableStartsWhenTheObjectIsShown) {
  // The object starts out active, so it is hidden first; the flag is then set while hidden, and
  // showing the object is what starts the sound.
  source->object().setActive(false);
  source->playOnEnable = true;
  source->object().setActive(true);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(SoundTest, VolumeIsKeptWithinZeroAndOne) {
  // Each pair is the volume set and the volume expected back.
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
  // If the copy had taken over the original's voice, this call would silence the original.
  other->stop();
  EXPECT_TRUE(source->isPlaying());
}

// Uses a world of its own, since the fixture always adds a SoundSystem. Without one, play() does
// nothing and is not counted either.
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
