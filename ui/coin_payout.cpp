#include "ui/coin_payout.h"

#include <algorithm>
#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"
#include "stage/saved_keys.h"
#include "stage/saved_state.h"

namespace cupfall {

namespace {
constexpr cf::Color kFlashLit = cf::Color::rgba8(255, 255, 255, 140);
constexpr cf::Color kFlashOff = cf::Color::rgba8(255, 255, 255, 0);
// The line flashes 0.4 s after the start, twice more, and the total is saved at 2.5 s.
constexpr float kFirstFlash = 0.4f, kSecondFlash = 0.3f, kLastFlash = 0.2f, kSaveAfter = 1.6f;
// Every coin has landed by then: three hops, then the flight to the counter.
constexpr float kFlightStart = 1.5f;
}  // namespace

void CoinPayout::OnCreate() {
  const cf::KeyValueStore* store = world().service<cf::KeyValueStore>();
  total_ = store ? store->getInt(keys::kCoinCount, 0) : 0;
  showTotal();
}

bool CoinPayout::pay(int amount) {
  if (paid_) return false;
  paid_ = true;
  started.raise(amount);
  int flying = std::clamp(amount, 0, std::min(kMostFlying, static_cast<int>(coins.size())));
  // The coins that do not fly count now; the counter shows them when the first coin lands.
  if (amount > flying) addToTotal(amount - flying);
  for (int i = 0; i < flying; ++i)
    startRoutine(coinFlight(coins[static_cast<std::size_t>(i)]), "coinFlight");
  startRoutine(flashAndSave(), "flashAndSave");
  return true;
}

cf::Routine CoinPayout::coinFlight(cf::UiRect* coin) {
  cf::Random& random = world().random();
  const double began = world().time().time;
  coin->object().setActive(true);
  float x = random.range(-250.0f, 250.0f);
  const float y = coin->anchoredPosition().y;
  // Three landings, each further out on the same side at the same height.
  struct Hop {
    float spread;
    int lowest, highest;  // hop height in canvas units, the highest excluded
    float seconds;
  };
  constexpr Hop hops[] = {{1.0f, 180, 330, 0.4f}, {1.5f, 60, 100, 0.3f}, {1.25f, 20, 40, 0.2f}};
  for (const Hop& hop : hops) {
    x *= hop.spread;
    float height = static_cast<float>(random.range(hop.lowest, hop.highest));
    cf::Tween t =
        cf::hopAnchoredTo(*coin, {x, y}, height, 1, hop.seconds).setEase(cf::Ease::Linear);
    co_await cf::Wait{hop.seconds};
    t.kill(true);  // lands exactly, also when the frame ended a little early
  }
  co_await cf::Wait{kFlightStart - static_cast<float>(world().time().time - began)};
  float seconds = random.range(0.3f, 0.49f);
  cf::Tween flight = counterIcon
                         ? cf::moveTo(coin->object(), counterIcon->object().position(), seconds)
                         : cf::Tween{};
  co_await cf::Wait{seconds};
  flight.kill(true);
  arrive(*coin);
}

void CoinPayout::arrive(cf::UiRect& coin) {
  pulseCounter();
  addToTotal(1);
  showTotal();
  coin.object().setActive(false);
  coin.object().setLocalPosition({0, 0, 0});
}

// Coins landing in quick succession restart the pulse from scale 1.
void CoinPayout::pulseCounter() {
  if (!counterIcon) return;
  counterPulse_.kill();
  counterIcon->object().setLocalScale({1, 1, 1});
  counterPulse_ = cf::scaleTo(counterIcon->object(), 1.3f, 0.1f)
                      .setEase(cf::Ease::Linear)
                      .setLoops(2, cf::LoopType::Yoyo);
}

cf::Routine CoinPayout::flashAndSave() {
  co_await cf::Wait{kFirstFlash};
  flashLine(true);
  co_await cf::Wait{kSecondFlash};
  flashLine(true);
  co_await cf::Wait{kLastFlash};
  flashLine(false);  // the line stays lit
  co_await cf::Wait{kSaveAfter};
  if (auto* store = world().service<cf::KeyValueStore>()) store->setInt(keys::kCoinCount, total_);
  showTotal();
  finished.raise(total_);
}

void CoinPayout::flashLine(bool twice) {
  if (!flash) return;
  cf::Tween t = cf::colorTo(*flash, kFlashLit, 0.1f).setEase(cf::Ease::Linear);
  if (twice) t.setLoops(2, cf::LoopType::Yoyo);
}

void CoinPayout::reset() {
  stopAllRoutines();
  for (cf::UiRect* coin : coins) {
    if (!coin) continue;
    world().tweens().killTarget(coin->object());
    coin->object().setActive(false);
    coin->object().setLocalPosition({0, 0, 0});
  }
  if (flash) {
    world().tweens().killTarget(flash->object());
    flash->color = kFlashOff;
  }
  paid_ = false;
}

void CoinPayout::showTotal() {
  if (counterText) counterText->text = std::to_string(total_);
}

void CoinPayout::addToTotal(int coins) {
  total_ = coins >= kMaxCoinCount - total_ ? kMaxCoinCount : total_ + coins;
}

}  // namespace cupfall
