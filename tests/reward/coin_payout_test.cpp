// The coin payout on the real scene: the coins that fly, the ones added at once, the counter,
// the save at 2.5 s, and one payout per stage.

#include <cmath>
#include <vector>

#include "reward_fixture.h"
#include "ui/coin_payout.h"
#include "ui/coin_rules.h"

namespace cupfall::testing {
namespace {

class Payout : public RewardFixture {
 protected:
  void SetUp() override {
    Options options;
    options.prepare = [](cf::KeyValueStore& s) { s.setInt("CoinCount", 7); };
    start(options);
    payout = &component<CoinPayout>("Coin Payout");
    counter = &hud("Coin UI/Coin Text").getComponent<cf::UiText>()->text;
    for (int k = 1; k <= 30; ++k)
      coins.push_back(&hud("Action Coins/Coin " + std::to_string(k)));
    starts = payout->started.subscribe([this](int n) { started.push_back(n); });
    ends = payout->finished.subscribe([this](int total) { finished.push_back(total); });
  }
  int flying() const {
    int n = 0;
    for (const cf::SceneObject* c : coins)
      n += c->activeSelf() ? 1 : 0;
    return n;
  }

  CoinPayout* payout = nullptr;
  const std::string* counter = nullptr;
  std::vector<cf::SceneObject*> coins;
  std::vector<int> started, finished;
  cf::Subscription starts, ends;
};

// The counter stands above the clear screen's best score: the coins hop below it and fly round
// it, so that no coin covers it at any moment of a full payout; they all still reach the counter.
TEST_F(Payout, NoFlyingCoinCoversTheBestScore) {
  const cf::UiRect& best = *at("Ending Set/Best").getComponent<cf::UiRect>();
  ASSERT_TRUE(best.object().activeInHierarchy());
  ASSERT_TRUE(payout->pay(CoinPayout::kMostFlying));
  int seen = 0;
  for (int f = 0; f < 3 * 60; ++f) {
    frames(1);
    for (std::size_t i = 0; i < coins.size(); ++i) {
      if (!coins[i]->activeSelf()) continue;
      ++seen;
      ASSERT_FALSE(overlap(coins[i]->getComponent<cf::UiRect>()->screenRect(), best.screenRect()))
          << "coin " << i + 1 << " at frame " << f;
    }
  }
  EXPECT_GT(seen, 0);
  EXPECT_EQ(flying(), 0);
  EXPECT_EQ(payout->total(), 7 + CoinPayout::kMostFlying);
}

// The coin thresholds as the real scene tunes them.
TEST_F(Payout, OneCoinAt50150300AndEveryHundredAbove) {
  const Tuning& tuning = Tuning::of(world());
  struct Case {
    int arrivals;
    bool earns;
    int coins;
  };
  const Case cases[] = {{0, false, 0},   {49, false, 0},  {50, true, 1},   {51, false, 1},
                        {100, false, 1}, {149, false, 1}, {150, true, 2},  {200, false, 2},
                        {299, false, 2}, {300, true, 3},  {350, false, 3}, {399, false, 3},
                        {400, true, 4},  {450, false, 4}, {457, false, 4}, {500, true, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(tuning.earnsCoin(c.arrivals), c.earns) << c.arrivals;
    EXPECT_EQ(coinsForArrivals(tuning, c.arrivals), c.coins) << c.arrivals;
  }
  // The two agree: the coins of n arrivals are the arrivals on the way to n that earned one.
  int met = 0;
  for (int n = 1; n <= 1000; ++n) {
    met += tuning.earnsCoin(n) ? 1 : 0;
    ASSERT_EQ(coinsForArrivals(tuning, n), met) << n;
  }
}

// 45 coins: 15 at once, 30 flying; the counter shows the 15 with the first coin that lands and
// counts each flying coin once; the total is saved at 2.5 s, not before.
TEST_F(Payout, FortyFiveCoinsFlyThirtyAndAddFifteenAtOnce) {
  EXPECT_EQ(*counter, "7");
  double began = now();
  ASSERT_TRUE(payout->pay(45));
  EXPECT_EQ(flying(), 30);
  EXPECT_EQ(payout->total(), 22) << "the 15 that do not fly count at once";
  EXPECT_EQ(*counter, "7") << "but show with the first coin";
  double firstLanding = -1;
  while (now() - began < 2.1) {
    frames(1);
    if (firstLanding < 0 && *counter != "7") {
      firstLanding = now() - began;
      EXPECT_EQ(*counter, "23") << "the 15 and the first coin";
    }
  }
  EXPECT_GE(firstLanding, 1.8);
  EXPECT_LE(firstLanding, 2.0);
  EXPECT_EQ(*counter, "52");
  EXPECT_EQ(flying(), 0);
  for (const cf::SceneObject* c : coins)
    EXPECT_EQ(c->localPosition(), (cf::Vec3{0, 0, 0})) << "every coin back at rest";
  seconds(2.4 - (now() - began));
  EXPECT_EQ(hud("Coin UI/Coin Icon").localScale(), (cf::Vec3{1, 1, 1}))
      << "each arrival restarts the pulse from 1, so thirty pulses end at 1";
  EXPECT_EQ(store().getInt("CoinCount"), 7) << "not saved before 2.5 s";
  EXPECT_TRUE(finished.empty());
  seconds(0.15);
  EXPECT_EQ(store().getInt("CoinCount"), 52);
  EXPECT_EQ(started, std::vector<int>{45});
  EXPECT_EQ(finished, std::vector<int>{52});
}

TEST_F(Payout, SmallAndLargePayoutsFlyAtMostThirty) {
  struct Case {
    int amount;
    int flying;
  };
  const Case cases[] = {{0, 0}, {-3, 0}, {1, 1}, {29, 29}, {30, 30}, {31, 30}, {500, 30}};
  int total = payout->total();
  for (const Case& c : cases) {
    payout->reset();
    ASSERT_TRUE(payout->pay(c.amount)) << c.amount;
    EXPECT_EQ(flying(), c.flying) << c.amount;
    seconds(2.6);
    total += std::max(c.amount, 0);
    EXPECT_EQ(payout->total(), total) << c.amount;
    EXPECT_EQ(store().getInt("CoinCount"), total) << c.amount;
    EXPECT_EQ(*counter, std::to_string(total)) << c.amount;
  }
  EXPECT_EQ(finished.size(), std::size(cases)) << "even a payout of nothing finishes, at 2.5 s";
}

// A second payout before the stage's reset (next pressed during a rewarded payout) pays
// nothing and does not finish a second time, so the stage advances once.
TEST_F(Payout, ASecondPayoutBeforeTheResetIsRefused) {
  ASSERT_TRUE(payout->pay(10));
  seconds(1);
  EXPECT_FALSE(payout->pay(10)) << "while the first flies";
  seconds(2);
  EXPECT_FALSE(payout->pay(10)) << "after it finished, until the reset";
  seconds(3);
  EXPECT_EQ(payout->total(), 17);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(finished.size(), 1u);
  payout->reset();
  EXPECT_TRUE(payout->pay(2)) << "the next stage pays again";
  seconds(2.6);
  EXPECT_EQ(payout->total(), 19);
}

// Each coin lands three times on one side at its starting height, further out each time.
TEST_F(Payout, CoinsHopOutOnOneSideAndLandAtTheirHeight) {
  ASSERT_TRUE(payout->pay(30));
  std::vector<float> side(30, 0);
  while (now() < 1.4) {
    frames(1);
    for (int k = 0; k < 30; ++k) {
      float x = coins[static_cast<std::size_t>(k)]->localPosition().x;
      if (x == 0) continue;
      if (side[static_cast<std::size_t>(k)] == 0) side[static_cast<std::size_t>(k)] = x;
      EXPECT_GT(x * side[static_cast<std::size_t>(k)], 0) << "coin " << k << " changed sides";
    }
  }
  bool beyondFirstHop = false;
  for (const cf::SceneObject* c : coins) {
    cf::Vec3 p = c->localPosition();
    EXPECT_NEAR(p.y, 0, 1e-3) << "landed at its starting height";
    EXPECT_LE(std::fabs(p.x), 250 * 1.5f * 1.25f + 1e-3f);
    beyondFirstHop = beyondFirstHop || std::fabs(p.x) > 250;
  }
  EXPECT_TRUE(beyondFirstHop) << "the later hops carry the coins further out";
}

}  // namespace
}  // namespace cupfall::testing
