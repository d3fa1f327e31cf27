#pragma once
// The payout of a stage's coins into the saved coin total: up to 30 coins hop out three times
// and fly to the coin counter (round the rectangle kept clear), each adding one to the total
// as it lands (the counter's icon
// pulses at every arrival); a payout of more than 30 adds the rest at once. Meanwhile a line
// flashes over the counter, and 2.5 s after the start the total is saved. One payout per
// stage: a second one before the stage's reset is refused, so a press of next during a
// rewarded payout pays nothing twice.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/core/tween.h"

namespace cf {
class UiRect;
class UiText;
class UiImage;
}  // namespace cf

namespace cupfall {

class CoinPayout : public cf::ComponentOf<CoinPayout> {
 public:
  /// The most coins that fly; the rest of a larger payout is added at once.
  static constexpr int kMostFlying = 30;

  /// The flying coins, at least kMostFlying, hidden at rest at local position (0, 0, 0).
  std::vector<cf::UiRect*> coins;
  /// The coin counter's icon: where the coins fly, pulsed at each arrival.
  cf::UiRect* counterIcon = nullptr;
  /// The coin total on the counter.
  cf::UiText* counterText = nullptr;
  /// The line flashed over the counter; white with alpha 0 at rest.
  cf::UiImage* flash = nullptr;
  /// A rectangle the coins never cover while it is shown (the clear screen's best score,
  /// under the counter): their hops stay below it and their flight goes round its right side.
  cf::UiRect* keepClear = nullptr;

  /// A payout began, with its amount.
  cf::FreshOnCopy<cf::Signal<int>> started;
  /// 2.5 s after the start, with the coin total just saved. The stage flow moves on here.
  cf::FreshOnCopy<cf::Signal<int>> finished;

  /// Reads the saved coin total and shows it.
  void OnCreate() override;

  /// Starts paying `amount` coins (nothing flies for 0 or less). False, doing nothing, when
  /// this stage has already been paid.
  bool pay(int amount);
  /// A new stage: the coins back at rest, the flash off, and the next payout allowed.
  void reset();

  /// The coin total, including coins still in flight that are already counted.
  int total() const { return total_; }
  /// A payout has started since the last reset.
  bool paid() const { return paid_; }

 private:
  cf::Routine coinFlight(cf::UiRect* coin);
  float hopRoom(const cf::UiRect& coin, float toX) const;
  std::vector<cf::Vec2> wayRound(const cf::UiRect& coin) const;
  cf::Routine flashAndSave();
  void arrive(cf::UiRect& coin);
  void pulseCounter();
  void flashLine(bool twice);
  void showTotal();
  void addToTotal(int coins);

  int total_ = 0;
  bool paid_ = false;
  cf::Tween counterPulse_;
};

}  // namespace cupfall
