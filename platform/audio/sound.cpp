/*
 * Converts between WAV bytes and SoundClip samples, and starts, stops and tracks playing voices.
 * Loading reads the whole file, decodes it, then names the clip. At play time a SoundSource
 * fetches the backend from the world's SoundSystem on each call and keeps just a voice number, so
 * the backend alone knows when a voice has ended. The null backend counts voices down on the real
 * time that beginFrame passes in. A copied source starts without a voice.
 */
#include "platform/audio/sound.h"

#include <algorithm>
#include <cstring>

#include "platform/core/checked_file.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace cf {

// ---------------------------------------------------------------- WAV files

namespace {

// WAV numbers are little-endian whatever the host. Each byte is widened before its shift, because
// 0x80 << 24 does not fit a plain int.
std::uint32_t read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t read16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(std::uint8_t(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(tag[i]));
}

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// Walks the chunks up to the data chunk and skips those with unknown tags. `out` is written only
// after the last check has passed, so a failed call leaves it as it was.
bool decodeWav(std::span<const std::uint8_t> bytes, SoundClip& out, std::string* error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return fail(error, "not a RIFF/WAVE file");
  }
  int channels = 0, rate = 0, bits = 0;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    std::size_t size = read32(chunk + 4);
    std::size_t body = at + 8;
    // Subtracting keeps a huge size from wrapping a sum; the loop condition guarantees body <=
    // bytes.size().
    if (size > bytes.size() - body) return fail(error, "chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return fail(error, "format chunk too short");
      if (read16(chunk + 8) != 1) return fail(error, "not PCM");
      channels = read16(chunk + 10);
      rate = static_cast<int>(read32(chunk + 12));
      bits = read16(chunk + 22);
      if (channels < 1 || channels > 2) return fail(error, "only mono and stereo are supported");
      if (bits != 8 && bits != 16) return fail(error, "only 8- and 16-bit samples are supported");
      // A rate beyond the int range has turned negative in the cast and is refused here too.
      if (rate <= 0) return fail(error, "bad sample rate");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return fail(error, "data before format");
      const std::uint8_t* p = bytes.data() + body;
      std::size_t count = bits == 16 ? size / 2 : size;
      // Drops an incomplete last frame: 10 bytes of 16-bit stereo are 5 samples, of which 4 are
      // kept.
      count -= count % static_cast<std::size_t>(channels);
      out.samples.resize(count);
      // The shift stretches 8-bit values to the 16-bit scale: 0 becomes -32768, 128 becomes 0, 255
      // becomes 32512.
      for (std::size_t i = 0; i < count; ++i) {
        // 8-bit WAV samples are unsigned around 128.
        out.samples[i] = bits == 16 ? static_cast<std::int16_t>(read16(p + 2 * i))
                                    : static_cast<std::int16_t>((int(p[i]) - 128) << 8);
      }
      out.channels = channels;
      out.sampleRate = rate;
      return true;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return fail(error, "no data chunk");
}

std::vector<std::uint8_t> encodeWav(const SoundClip& clip) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
  const std::uint16_t channels = static_cast<std::uint16_t>(std::max(clip.channels, 1));
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // Counts the bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data header.
  // 100 samples make 200 data bytes, so 236 here and a 244-byte file.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);
  put16(out, channels);
  put32(out, static_cast<std::uint32_t>(clip.sampleRate));
  put32(out, static_cast<std::uint32_t>(clip.sampleRate) * channels * 2);
  put16(out, static_cast<std::uint16_t>(channels * 2));
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (std::int16_t s : clip.samples)
    put16(out, static_cast<std::uint16_t>(s));
  return out;
}

std::shared_ptr<const SoundClip> loadSoundClip(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<const SoundClip> {
    log::error("audio: " + path + ": " + why);
    if (error) *error = why;
    return nullptr;
  };
  FileRead read = readWholeFile(path, kMaxSoundFileBytes);
  if (!read.ok()) return fail(read.problem);
  auto clip = std::make_shared<SoundClip>();
  std::string why;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.bytes.data());
  if (!decodeWav({bytes, read.bytes.size()}, *clip, &why)) return fail(why);
  // Without a separator, npos + 1 wraps to 0 and the whole path is kept. "sounds/pop.wav" becomes
  // "pop.wav", then "pop"; a name without a dot stays whole.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  clip->name = name.substr(0, name.find_last_of('.'));
  return clip;
}

bool saveSoundClip(const SoundClip& clip, const std::string& path, std::string* error) {
  std::vector<std::uint8_t> bytes = encodeWav(clip);
  OutputFile out = OutputFile::open(path, OutputFile::Mode::Truncate);
  // A failed open needs no test of its own: write returns false and keeps the reason. An error may
  // also surface as late as close.
  if (out.write(bytes.data(), bytes.size()) && out.close()) return true;
  if (error) *error = out.problem();
  return false;
}

// ---------------------------------------------------------------- null backend

int NullSoundBackend::play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) {
  if (!clip || clip->frames() == 0) return 0;
  // Numbers count upwards and are not reused when a voice ends, so a source holding an old number
  // cannot stop a newer voice.
  int id = next_++;
  voices_[id] = Voice{clip->seconds(), loop, std::clamp(volume, 0.0f, 1.0f)};
  return id;
}

void NullSoundBackend::setVolume(int voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) {
    it->second.volume = std::clamp(volume, 0.0f, 1.0f);
  }
}

void NullSoundBackend::advance(float realSeconds) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    // A looping voice is not counted down; it lasts until stop().
    if (!v.loop) v.remaining -= realSeconds;
    // A hair of slack so a clip of 0.5 s is over after 30 frames of 1/60 s.
    if (!v.loop && v.remaining <= 1e-6) {
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- system

SoundSystem::SoundSystem(World& world, std::unique_ptr<SoundBackend> backend)
    : world_(world),
      backend_(backend ? std::move(backend) : std::make_unique<NullSoundBackend>()) {}

// Sound plays on while game time stands still (a paused game keeps its music).
void SoundSystem::beginFrame() {
  backend_->advance(world_.time().unscaledDeltaTime);
}

SoundSystem* SoundSystem::of(const World& world) {
  return world.system<SoundSystem>();
}

// ---------------------------------------------------------------- source

SoundSource::SoundSource(const SoundSource& other)
    : ComponentOf<SoundSource>(other),
      clip(other.clip),
      loop(other.loop),
      playOnEnable(other.playOnEnable),
      volume_(other.volume_) {}

SoundBackend* SoundSource::backend() const {
  SoundSystem* s = SoundSystem::of(world());
  return s ? &s->backend() : nullptr;
}

void SoundSource::OnEnable() {
  if (playOnEnable) play();
}

void SoundSource::OnDisable() {
  stop();
}

void SoundSource::OnDestroy() {
  stop();
}

void SoundSource::setVolume(float volume) {
  // Stored even when nothing plays, for the next play() to use.
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (SoundBackend* b = backend(); b && voice_) b->setVolume(voice_, volume_);
}

void SoundSource::play() {
  SoundBackend* b = backend();
  if (!b || !clip) return;
  // The old voice must end before its number is overwritten, or this source could no longer stop
  // it.
  if (voice_) b->stop(voice_);
  voice_ = b->play(clip, volume_, loop);
  // The backend may answer 0, as for an empty clip; that does not count as a start.
  if (voice_) ++playCount_;
}

void SoundSource::stop() {
  if (!voice_) return;
  if (SoundBackend* b = backend()) b->stop(voice_);
  voice_ = 0;
}

bool SoundSource::isPlaying() const {
  SoundBackend* b = backend();
  // voice_ stays set when a clip runs out by itself, so the backend has to be asked.
  return b && voice_ && b->playing(voice_);
}

}  // namespace cf
