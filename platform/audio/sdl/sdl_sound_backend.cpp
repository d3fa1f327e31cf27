/*
 * Plays clips through the SDL mixer and falls back to a NullSoundBackend when the audio device
 * cannot be opened. A play turns its clip into a mixer chunk, made once per clip and cached, and
 * hands out a voice number for the channel it got. The mixer reuses channels, so a voice also
 * remembers which play on that channel it was; stop, setVolume and playing go through find, which
 * turns away numbers whose channel has moved on.
 */
#include "platform/audio/sdl/sdl_sound_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"

namespace cf {

namespace {

constexpr int kChannels = 32;

class DeviceSoundBackend : public SoundBackend {
 public:
  DeviceSoundBackend() : generation_(kChannels, 0) {}
  // Channels are halted before their chunks are freed, and the device is closed before the
  // subsystem it runs on.
  ~DeviceSoundBackend() override {
    Mix_HaltChannel(-1);
    for (auto& [clip, entry] : chunks_)
      Mix_FreeChunk(entry.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool silent() const override { return false; }

  int play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) override {
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return 0;
    // The first -1 asks for any free channel; the last argument counts repeats, so -1 loops
    // without end and 0 plays once.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) return 0;  // every channel busy: this one is lost
    // A channel keeps the volume of its previous sound, so it is set on each play.
    Mix_Volume(channel, toMixer(volume));
    int id = next_++;
    // If voice 1 played on channel 0 as generation 1 and voice 2 later gets that channel as
    // generation 2, stop(1) no longer finds its voice and cannot cut off voice 2.
    voices_[id] = Voice{channel, ++generation_[static_cast<std::size_t>(channel)]};
    return id;
  }

  void stop(int voice) override {
    if (const Voice* v = find(voice)) Mix_HaltChannel(v->channel);
    voices_.erase(voice);
  }

  void setVolume(int voice, float volume) override {
    if (const Voice* v = find(voice)) Mix_Volume(v->channel, toMixer(volume));
  }

  bool playing(int voice) const override {
    const Voice* v = find(voice);
    return v && Mix_Playing(v->channel);
  }

  // Forgets voices that have ended or lost their channel; without this the map would grow with
  // each sound played.
  void advance(float) override {
    std::erase_if(voices_, [&](const auto& e) { return !playing(e.first); });
  }

 private:
  struct Voice {
    int channel;
    std::uint64_t generation;  // which play on that channel this voice was
  };
  struct Entry {
    std::shared_ptr<const SoundClip> clip;  // kept alive so the key cannot be reused
    Mix_Chunk* chunk;
  };

  // Adding 0.5 rounds to the nearest step: with the mixer's maximum of 128, 0.7 gives 89.6 and
  // becomes 90.
  static int toMixer(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
  }

  const Voice* find(int voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return nullptr;
    // A later play may have taken the channel over.
    if (generation_[static_cast<std::size_t>(it->second.channel)] != it->second.generation) {
      return nullptr;
    }
    return &it->second;
  }

  Mix_Chunk* chunkFor(const std::shared_ptr<const SoundClip>& clip) {
    if (!clip) return nullptr;
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) return it->second.chunk;
    // Through a WAV image, so the mixer converts the samples to the device's format.
    std::vector<std::uint8_t> wav = encodeWav(*clip);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    // The 1 lets the mixer close rw, also on failure. The chunk holds its own samples, so the
    // local WAV buffer may go. A failed clip is not cached and is tried again at its next play.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
      log::warning("audio: cannot load clip " + clip->name + ": " + Mix_GetError());
      return nullptr;
    }
    chunks_[clip.get()] = Entry{clip, chunk};
    return chunk;
  }

  std::unordered_map<const SoundClip*, Entry> chunks_;
  std::unordered_map<int, Voice> voices_;
  std::vector<std::uint64_t> generation_;
  int next_ = 1;
};

std::unique_ptr<SoundBackend> silently(const std::string& why) {
  log::warning("audio: no audio device (" + why + "); the game runs silently");
  return std::make_unique<NullSoundBackend>();
}

}  // namespace

std::unique_ptr<SoundBackend> openDeviceSoundBackend() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silently(SDL_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // Copied before the subsystem is shut down, as the mixer's error text lives in a buffer that
    // later SDL calls may overwrite.
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return silently(why);
  }
  Mix_AllocateChannels(kChannels);
  return std::make_unique<DeviceSoundBackend>();
}

}  // namespace cf
