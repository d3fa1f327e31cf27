#include "stage/saved_state.h"

#include <string>

#include "platform/core/log.h"
#include "stage/saved_keys.h"

namespace cupfall {

namespace {

void replace(cf::KeyValueStore& store, const char* key, int value, const std::string& range,
             int sound) {
  cf::log::warning(std::string("saved state: ") + key + " " + std::to_string(value) +
                   " is outside " + range + "; using " + std::to_string(sound));
  store.setInt(key, sound);
}

void clampSaved(cf::KeyValueStore& store, const char* key, int highest) {
  if (!store.hasKey(key)) return;
  int value = store.getInt(key, 0);
  int sound = value < 0 ? 0 : value > highest ? highest : value;
  if (sound != value) replace(store, key, value, "0.." + std::to_string(highest), sound);
}

// A rank outside the board is no rank the game gave: the player starts again from the start.
void checkRank(cf::KeyValueStore& store) {
  if (!store.hasKey(keys::kPlayerRank)) return;
  int value = store.getInt(keys::kPlayerRank, 0);
  if (value < 1 || value > kStartRank)
    replace(store, keys::kPlayerRank, value, "1.." + std::to_string(kStartRank), kStartRank);
}

// The game reads these as 0 or anything else; anything else keeps its meaning as 1.
void checkSwitch(cf::KeyValueStore& store, const char* key) {
  if (!store.hasKey(key)) return;
  int value = store.getInt(key, 0);
  if (value != 0 && value != 1) replace(store, key, value, "0..1", 1);
}

}  // namespace

void checkSavedState(cf::KeyValueStore& store) {
  clampSaved(store, keys::kStageLevel, kMaxStageLevel);
  clampSaved(store, keys::kCoinCount, kMaxCoinCount);
  clampSaved(store, keys::kBestScore, kMaxScore);
  clampSaved(store, keys::kTotalScore, kMaxScore);
  checkRank(store);
  checkSwitch(store, keys::kIsOnAudio);
  checkSwitch(store, keys::kIsOnHaptic);
}

}  // namespace cupfall
