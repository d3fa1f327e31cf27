#include "ui/audio_manager.h"

#include <string>

#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "stage/game_event_manager.h"
#include "stage/saved_keys.h"

namespace cupfall {

namespace {
cf::KeyValueStore* storeOf(const cf::Component& c) {
  return c.world().service<cf::KeyValueStore>();
}
}  // namespace

void AudioManager::OnCreate() {
  claimInstance();
  if (auto* store = storeOf(*this)) isOnSound = store->getInt(keys::kIsOnAudio, 0) == 0;
  if (GameEventManager::instance) {
    GameEventManager::instance->resetStage.subscribe([this] { ResetAudio(); }, this);
  }
}

void AudioManager::OnAudio() {
  isOnSound = true;
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnAudio, 0);
}

void AudioManager::OffAudio() {
  isOnSound = false;
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnAudio, 1);
}

void AudioManager::play(const char* sound) {
  if (isOnSound) cf::trace(world(), "sound", {{"name", std::string(sound)}});
}

void AudioManager::OnBallSound(int) {
  play("ball");
}
void AudioManager::OnGoalSound() {
  play("goal");
}
void AudioManager::OnClearSound() {
  play("clear");
}
void AudioManager::OnNextCupSound() {
  play("next_cup");
}
void AudioManager::OnRandkingSound() {
  play("ranking");
}
void AudioManager::OnStartVolumeDelay() {}
void AudioManager::ResetAudio() {
  stopAllRoutines();
}

void HapticManager::OnCreate() {
  claimInstance();
  if (auto* store = storeOf(*this)) isOnHaptic = store->getInt(keys::kIsOnHaptic, 0) == 0;
}

void HapticManager::OnHaptic() {
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnHaptic, 0);
  isOnHaptic = true;
}

void HapticManager::OffHaptic() {
  if (auto* store = storeOf(*this)) store->setInt(keys::kIsOnHaptic, 1);
  isOnHaptic = false;
}

void HapticManager::HapticPoint(int _type) {
  if (!isOnHaptic || _type < 0 || _type > 2) return;
  cf::trace(world(), "haptic", {{"strength", _type}});
}

}  // namespace cupfall
