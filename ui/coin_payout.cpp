#include "ui/coin_payout.h"

#include <algorithm>
#include <limits>
#include <optional>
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

/// A rectangle in a coin's anchored units, grown by half the coin: the coin's centre stays
/// outside it.
struct Box {
  cf::Vec2 min, max;
  bool holds(cf::Vec2 p) const { return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y; }
};

/// From screen pixels to the anchored units of `coin`, through where the coin stands now.
cf::Vec2 anchoredAt(const cf::UiRect& coin, cf::Vec2 pixels) {
  cf::Rect at = coin.screenRect();
  float perUnit = coin.size().x > 0 ? at.size.x / coin.size().x : 0;
  if (perUnit <= 0) return coin.anchoredPosition();
  return coin.anchoredPosition() + (pixels - at.center()) * (1 / perUnit);
}

std::optional<Box> boxOf(const cf::UiRect& coin, const cf::UiRect* keep) {
  if (!keep || !keep->object().activeInHierarchy()) return std::nullopt;
  cf::Rect r = keep->screenRect();
  cf::Vec2 half = coin.size() * 0.5f;
  return Box{anchoredAt(coin, r.min) - half, anchoredAt(coin, r.max()) + half};
}

bool crosses(const Box& box, cf::Vec2 from, cf::Vec2 to) {
  constexpr int kSamples = 200;
  for (int i = 0; i <= kSamples; ++i) {
    if (box.holds(from + (to - from) * (static_cast<float>(i) / kSamples))) return true;
  }
  return false;
}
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
    float height =
        std::min(static_cast<float>(random.range(hop.lowest, hop.highest)), hopRoom(*coin, x));
    cf::Tween t =
        cf::hopAnchoredTo(*coin, {x, y}, height, 1, hop.seconds).setEase(cf::Ease::Linear);
    co_await cf::Wait{hop.seconds};
    t.kill(true);  // lands exactly, also when the frame ended a little early
  }
  co_await cf::Wait{kFlightStart - static_cast<float>(world().time().time - began)};
  float seconds = random.range(0.3f, 0.49f);
  // Each leg of a way round takes its share; the coin lands when a straight flight would.
  std::vector<cf::Vec2> way = wayRound(*coin);
  const float leg = seconds / static_cast<float>(way.size() + 1);
  const double flightBegan = world().time().time;
  auto untilLegEnds = [&](std::size_t legs) {
    return cf::Wait{leg * static_cast<float>(legs) -
                    static_cast<float>(world().time().time - flightBegan)};
  };
  for (std::size_t i = 0; i < way.size(); ++i) {
    cf::Tween move = cf::moveAnchoredTo(*coin, way[i], leg).setEase(cf::Ease::Linear);
    co_await untilLegEnds(i + 1);
    move.kill(true);
  }
  float last = seconds - static_cast<float>(world().time().time - flightBegan);
  cf::Tween flight = counterIcon
                         ? cf::moveTo(coin->object(), counterIcon->object().position(), last)
                         : cf::Tween{};
  co_await untilLegEnds(way.size() + 1);
  flight.kill(true);
  arrive(*coin);
}

// A hop from where the coin stands to `toX` that passes under the rectangle kept clear stays
// below it.
float CoinPayout::hopRoom(const cf::UiRect& coin, float toX) const {
  std::optional<Box> box = boxOf(coin, keepClear);
  cf::Vec2 at = coin.anchoredPosition();
  if (!box || std::max(at.x, toX) <= box->min.x || std::min(at.x, toX) >= box->max.x)
    return std::numeric_limits<float>::max();
  return std::max(box->min.y - at.y, 0.0f);
}

// The counter stands above the rectangle kept clear: a coin whose straight way there crosses
// it goes along under it to beyond its right side, up past its top, then to the counter.
std::vector<cf::Vec2> CoinPayout::wayRound(const cf::UiRect& coin) const {
  std::optional<Box> box = boxOf(coin, keepClear);
  if (!box || !counterIcon) return {};
  cf::Vec2 from = coin.anchoredPosition();
  cf::Vec2 to = anchoredAt(coin, counterIcon->screenRect().center());
  if (!crosses(*box, from, to)) return {};
  constexpr float kMargin = 1;
  float beside = box->max.x + kMargin;
  return {{beside, std::min(from.y, box->min.y - kMargin)}, {beside, box->max.y + kMargin}};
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
