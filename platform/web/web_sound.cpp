/*
 * Plays clips through the page's Web Audio graph. The C++ side numbers clips and voices and passes
 * only those numbers to small JavaScript functions, which keep the buffers and the running sources
 * in one object on Module. A clip's samples cross over on its first play and are reused
 * afterwards, while each play gets its own source and gain. The page object has to exist before
 * the other functions run, so openWebSoundBackend hands out this backend only once cf_audio_open
 * has succeeded.
 */
#include "platform/web/web_sound.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <unordered_map>

#include "platform/core/log.h"

// The page side: clips as AudioBuffers, voices as buffer sources through a gain each.
// clang-format off
EM_JS(int, cf_audio_open, (), {
  var Context = (typeof AudioContext !== 'undefined') ? AudioContext
              : (typeof webkitAudioContext !== 'undefined') ? webkitAudioContext : null;
  if (!Context) return 0;
  var audio = { context: new Context(), clips: {}, voices: {} };
  Module['cupfallAudio'] = audio;
  var resume = function() {
    if (audio.context.state !== 'suspended') return;
    audio.context.resume();
  };
  ['pointerdown', 'touchend', 'mousedown', 'keydown'].forEach(function(name) {
    // The capture phase lets the resume run even when an element further down stops the event from
    // spreading.
    document.addEventListener(name, resume, true);
  });
  return 1;
});
EM_JS(void, cf_audio_clip, (int id, const short* samples, int frames, int channels, int rate), {
  var audio = Module['cupfallAudio'];
  var buffer = audio.context.createBuffer(channels, frames, rate);
  for (var c = 0; c < channels; ++c) {
    var out = buffer.getChannelData(c);
    // The pointer is a byte address, so halving it gives an index into the 16-bit heap view.
    // Samples are interleaved: in stereo, frame 3 of channel 1 is at 3 * 2 + 1 = 7. Dividing by
    // 32768 maps -32768 to -1.
    for (var i = 0; i < frames; ++i) out[i] = HEAP16[(samples >> 1) + i * channels + c] / 32768;
  }
  audio.clips[id] = buffer;
});
EM_JS(void, cf_audio_play, (int voice, int clip, float volume, int loop), {
  var audio = Module['cupfallAudio'];
  var source = audio.context.createBufferSource();
  source.buffer = audio.clips[clip];
  source.loop = loop != 0;
  var gain = audio.context.createGain();
  gain.gain.value = volume;
  source.connect(gain);
  gain.connect(audio.context.destination);
  audio.voices[voice] = { source: source, gain: gain };
  source.onended = function() { delete audio.voices[voice]; };
  source.start();
});
// Removes the voice at once and drops its end handler, which would otherwise run later. A voice
// that has already ended is ignored.
EM_JS(void, cf_audio_stop, (int voice), {
  var v = Module['cupfallAudio'].voices[voice];
  if (v) { v.source.onended = null; v.source.stop(); delete Module['cupfallAudio'].voices[voice]; }
});
EM_JS(void, cf_audio_volume, (int voice, float volume), {
  var v = Module['cupfallAudio'].voices[voice];
  if (v) v.gain.gain.value = volume;
});
EM_JS(int, cf_audio_playing, (int voice), {
  return Module['cupfallAudio'].voices[voice] ? 1 : 0;
});
// clang-format on

namespace cf {

namespace {

class WebSoundBackend : public SoundBackend {
 public:
  bool silent() const override { return false; }

  int play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) override {
    int id = clipId(clip);
    if (id == 0) return 0;
    int voice = next_++;
    cf_audio_play(voice, id, std::clamp(volume, 0.0f, 1.0f), loop ? 1 : 0);
    return voice;
  }
  void stop(int voice) override { cf_audio_stop(voice); }
  void setVolume(int voice, float volume) override {
    cf_audio_volume(voice, std::clamp(volume, 0.0f, 1.0f));
  }
  bool playing(int voice) const override { return cf_audio_playing(voice) != 0; }

 private:
  struct Entry {
    std::shared_ptr<const SoundClip> clip;  // kept alive so the key cannot be reused
    int id;
  };

  // Returns the clip's page number, uploading it on first use. Null or empty clips give 0, which
  // play passes on as "no voice".
  int clipId(const std::shared_ptr<const SoundClip>& clip) {
    if (!clip || clip->frames() == 0 || clip->channels <= 0) return 0;
    auto it = clips_.find(clip.get());
    if (it != clips_.end()) return it->second.id;
    // Entries are never erased, so size plus one is always a fresh number, starting at 1.
    int id = static_cast<int>(clips_.size()) + 1;
    cf_audio_clip(id, clip->samples.data(), static_cast<int>(clip->frames()), clip->channels,
                  clip->sampleRate);
    clips_[clip.get()] = Entry{clip, id};
    return id;
  }

  std::unordered_map<const SoundClip*, Entry> clips_;
  int next_ = 1;
};

}  // namespace

std::unique_ptr<SoundBackend> openWebSoundBackend() {
  if (!cf_audio_open()) {
    log::warning("audio: the page has no audio context; the game runs silently");
    return std::make_unique<NullSoundBackend>();
  }
  return std::make_unique<WebSoundBackend>();
}

}  // namespace cf
