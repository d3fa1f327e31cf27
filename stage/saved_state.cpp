/*
 * Clamps two stored integers into range in place, writing to the store only when a value is
 * present and outside its limits.
 */
#include "stage/saved_state.h"

#include <string>

#include "platform/core/log.h"
#include "stage/saved_keys.h"

namespace cupfall {

namespace {

void clampSaved(cf::KeyValueStore& store, const char* key, int highest) {
  // An absent key stays absent, so later readers still fall back to their own default.
  if (!store.hasKey(key)) return;
  int value = store.getInt(key, 0);
  int sound = value < 0 ? 0 : value > highest ? highest : value;
  if (sound == value) return;
  cf::log::warning(std::string("saved state: ") + key + " " + std::to_string(value) +
                   " is outside 0.." + std::to_string(highest) + "; using " +
                   std::to_string(sound));
  store.setInt(key, sound);
}

}  // namespace

void checkSavedState(cf::KeyValueStore& store) {
  clampSaved(store, keys::kStageLevel, kMaxStageLevel);
  clampSaved(store, keys::kCoinCount, kMaxCoinCount);
}

}  // namespace cupfall
