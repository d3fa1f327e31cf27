#pragma once
// Sound: clips of PCM samples, sources that play them, and the backend that makes them heard.
//
// The headless build uses NullSoundBackend: nothing is heard, but a voice counts as playing
// for its clip's length of real time, so game code and tests see the same answers as with a
// sound card. The windowed game passes a device backend (platform/audio/sdl) to SoundSystem;
// when no device can be opened it gets a null backend instead and the game runs silently.
//
// Setup: world.addSystem<SoundSystem>(world) (null backend) or
// world.addSystem<SoundSystem>(world, std::move(backend)). A SoundSource in a world without a
// SoundSystem stays silent and never counts as playing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/world.h"

namespace cf {

/// Decoded sound: interleaved signed 16-bit samples.
struct SoundClip {
  std::string name;
  int sampleRate = 22050;  // frames per second
  int channels = 1;        // 1 mono, 2 stereo
  std::vector<std::int16_t> samples;

  /// Frames (one sample per channel each).
  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
  /// Length in seconds.
  double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0; }
};

/// Reads a RIFF/WAVE file of 8- or 16-bit PCM; false (and `error` set) when it is not one.
bool decodeWav(std::span<const std::uint8_t> bytes, SoundClip& out, std::string* error = nullptr);
/// The clip as a 16-bit PCM RIFF/WAVE file.
std::vector<std::uint8_t> encodeWav(const SoundClip& clip);
/// The largest sound file read, in bytes: some minutes of sound; the game's are under 40 kB.
inline constexpr std::size_t kMaxSoundFileBytes = 16u << 20;
/// Loads a WAV file of at most kMaxSoundFileBytes; nullptr (the reason logged, and in `error`)
/// when it cannot be read or is no WAV file. The clip's name is the file name without folder
/// and extension.
std::shared_ptr<const SoundClip> loadSoundClip(const std::string& path,
                                               std::string* error = nullptr);
/// Writes the clip as a WAV file (a new one, or over a regular file); false (and `error` set)
/// on failure.
bool saveSoundClip(const SoundClip& clip, const std::string& path, std::string* error = nullptr);

/// Plays clips. Voices are numbered from 1; 0 means "none". All calls on the main thread.
class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  /// True when nothing reaches a speaker.
  virtual bool silent() const = 0;
  /// Starts `clip` from its beginning at `volume` (0..1); 0 when it cannot.
  virtual int play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) = 0;
  /// Ends the voice; unknown or finished voices are ignored.
  virtual void stop(int voice) = 0;
  /// 0..1.
  virtual void setVolume(int voice, float volume) = 0;
  /// The voice is still sounding.
  virtual bool playing(int voice) const = 0;
  /// Called once a frame with the real seconds that passed.
  virtual void advance(float /*realSeconds*/) {}
};

/// Hears nothing; keeps each voice playing for its clip's length of real time.
class NullSoundBackend : public SoundBackend {
 public:
  bool silent() const override { return true; }
  int play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) override;
  void stop(int voice) override { voices_.erase(voice); }
  void setVolume(int voice, float volume) override;
  bool playing(int voice) const override { return voices_.contains(voice); }
  void advance(float realSeconds) override;
  /// Voices playing now.
  std::size_t voiceCount() const { return voices_.size(); }

 private:
  struct Voice {
    double remaining;
    bool loop;
    float volume;
  };
  std::unordered_map<int, Voice> voices_;
  int next_ = 1;
};

/// Owns the backend and advances it once a frame on real time.
class SoundSystem : public WorldSystem {
 public:
  /// nullptr: a NullSoundBackend.
  explicit SoundSystem(World& world, std::unique_ptr<SoundBackend> backend = nullptr);
  void beginFrame() override;
  /// The backend in use (a NullSoundBackend when silent).
  SoundBackend& backend() { return *backend_; }
  /// The world's sound system, or nullptr.
  static SoundSystem* of(const World& world);

 private:
  World& world_;
  std::unique_ptr<SoundBackend> backend_;
};

/// Plays one clip at a time on its object. Disabling the source stops it.
class SoundSource : public ComponentOf<SoundSource> {
 public:
  std::shared_ptr<const SoundClip> clip;
  bool loop = false;
  /// Starts playing when the source becomes live.
  bool playOnEnable = false;

  SoundSource() = default;
  /// Copies the settings, not the playing voice.
  SoundSource(const SoundSource& other);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// 0..1 (values outside are clamped, as a mixer would).
  float volume() const { return volume_; }
  /// Applies to the playing voice at once.
  void setVolume(float volume);
  /// Plays the clip from its start, cutting off what this source was playing.
  void play();
  /// Stops the voice of this source, if any.
  void stop();
  /// The clip started by the last play() is still sounding.
  bool isPlaying() const;
  /// How many times play() has started the clip (for tests and the developer panel).
  int playCount() const { return playCount_; }

 private:
  SoundBackend* backend() const;
  float volume_ = 1;
  int voice_ = 0;
  int playCount_ = 0;
};

}  // namespace cf
