/*
 * Teaches the scene loader the component types of the reward screens, the colour themes and the
 * touch effect. Every type is added under the name scene files use, with its fields bound to
 * members; values that need a file or a shared material go through custom readers instead.
 * Validators check rules about a component as a whole, such as list sizes and missing references,
 * and report through the LoadContext, so that a bad scene shows up at load time.
 */
#include "registry/reward_components.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/picture_source.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"
#include "presentation/theme_picker.h"
#include "presentation/touch_effect.h"
#include "registry/game_components.h"
#include "stage/stage_flow.h"
#include "ui/coin_payout.h"
#include "ui/game_sound.h"
#include "ui/hud.h"
#include "ui/ranking_board.h"
#include "ui/reward_screens.h"
#include "ui/video_gauge.h"

namespace cupfall {

namespace {

using cf::DataValue;
using cf::LoadContext;

// Goes up two levels from the scene file, so a scene must sit exactly one folder below the assets
// root: assets/scenes/game.json gives assets. A scene stored deeper would resolve nicknames and
// pictures against the wrong folder.
std::filesystem::path assetsOf(const LoadContext& ctx) {
  return std::filesystem::path(ctx.file).parent_path().parent_path();
}

/// The nickname file holds exactly this many; the board draws among the first 100.
constexpr std::size_t kNicknameCount = 110;
constexpr std::size_t kLongestNickname = 14;

// "nicknames": "ranking/nicknames" names assets/ranking/nicknames.json, a list of texts.
std::vector<std::string> readNicknames(const DataValue& v, LoadContext& ctx) {
  std::string name;
  cf::readValue(v, name, ctx);
  std::string path = (assetsOf(ctx) / (name + ".json")).string();
  DataValue list;
  // Turns whatever the file loader throws into a scene error, so an unreadable list is reported
  // like other bad fields.
  try {
    list = cf::loadDataFile(path);
  } catch (const std::exception& e) {
    ctx.fail(e.what());
  }
  // The count must match exactly: 109 or 111 names are refused, just as a file that holds no list
  // is.
  if (!list.isArray() || list.asArray().size() != kNicknameCount) {
    ctx.fail(path + ": expected a list of " + std::to_string(kNicknameCount) + " nicknames");
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.asArray().size(); ++i) {
    const DataValue& n = list.asArray()[i];
    // The type is tested before the text is read, so a number in the list is reported by its
    // index, counted from 0. A name of length 14 passes, 15 does not.
    if (!n.isText() || n.asText().empty() || n.asText().size() > kLongestNickname) {
      ctx.fail(path + ": entry " + std::to_string(i) + ": a nickname is a text of 1 to " +
               std::to_string(kLongestNickname) + " characters");
    }
    out.push_back(n.asText());
  }
  return out;
}

// Returns the names as written and in their order, after checking them against the assets folder.
// An empty list passes, since there is nothing to check.
std::vector<std::string> readPictures(const DataValue& v, LoadContext& ctx) {
  std::vector<std::string> names;
  cf::readValue(v, names, ctx);
  for (const std::string& name : names) {
    if (std::string problem = cf::checkPictureSource(assetsOf(ctx).string(), name);
        !problem.empty())
      ctx.fail(problem);
  }
  return names;
}

void registerCoins(cf::ComponentRegistry& r) {
  r.add<CoinPayout>("CoinPayout")
      .field("coins", &CoinPayout::coins)
      .field("counterIcon", &CoinPayout::counterIcon)
      .field("counterText", &CoinPayout::counterText)
      .field("keepClear", &CoinPayout::keepClear)
      .field("flash", &CoinPayout::flash)
      .validate([](CoinPayout& p, LoadContext& ctx) {
        // The check covers the whole component, so the field to blame is named by hand before
        // fail().
        ctx.field = "coins";
        // A lower bound: spare coins are accepted, one fewer than kMostFlying is not.
        if (p.coins.size() < static_cast<std::size_t>(CoinPayout::kMostFlying)) {
          ctx.fail("needs at least " + std::to_string(CoinPayout::kMostFlying) + " coins, has " +
                   std::to_string(p.coins.size()));
        }
        if (std::find(p.coins.begin(), p.coins.end(), nullptr) != p.coins.end())
          ctx.fail("every coin must name an object");
      });
  r.add<VideoGauge>("VideoGauge")
      .field("faces", &VideoGauge::faces)
      .field("arrow", &VideoGauge::arrow)
      .field("videoButton", &VideoGauge::videoButton)
      .field("nextButton", &VideoGauge::nextButton)
      .validate([](VideoGauge& g, LoadContext& ctx) {
        cf::SceneObject* button = g.videoButton ? &g.videoButton->object() : nullptr;
        // Catches the gauge on the button's own object as well as anywhere below it. The reverse
        // nesting, a button below the gauge, passes, and so does a gauge without a video button.
        if (button && (&g.object() == button || g.object().isDescendantOf(*button))) {
          ctx.field = "videoButton";
          ctx.fail(
              "the gauge hides the video button while the video is asked for: it must not "
              "sit on or under it");
        }
      });
}

void registerRanking(cf::ComponentRegistry& r) {
  r.add<RankingRow>("RankingRow")
      .field("rankText", &RankingRow::rankText)
      .field("flag", &RankingRow::flag)
      .field("nickname", &RankingRow::nickname);
  r.add<RankBurst>("RankBurst").field("endScale", &RankBurst::endScale);
  // The flags and nicknames use custom readers because their texts name files: pictures are
  // checked one by one, and the nicknames entry is replaced by the contents of the list it names.
  r.add<RankingBoard>("RankingBoard")
      .field("rows", &RankingBoard::rows)
      .field("playerRow", &RankingBoard::playerRow)
      .field("playerRankText", &RankingBoard::playerRankText)
      .field("playerTotalText", &RankingBoard::playerTotalText)
      .field("currentScoreText", &RankingBoard::currentScoreText)
      .field("bestScoreText", &RankingBoard::bestScoreText)
      .field("gainText", &RankingBoard::gainText)
      .field("gainRise", &RankingBoard::gainRise)
      .field("bursts", &RankingBoard::bursts)
      .field("visibleHalfHeight", &RankingBoard::visibleHalfHeight)
      .custom("flags", [](RankingBoard& b, const DataValue& v,
                          LoadContext& ctx) { b.flags = readPictures(v, ctx); })
      .custom("nicknames", [](RankingBoard& b, const DataValue& v,
                              LoadContext& ctx) { b.nicknames = readNicknames(v, ctx); })
      .validate([](RankingBoard& b, LoadContext& ctx) {
        ctx.field = "rows";
        // Exactly ten, unlike the coins' lower bound: 9 and 11 both fail.
        if (b.rows.size() != 10)
          ctx.fail("the board recycles ten rows, has " + std::to_string(b.rows.size()));
        if (std::find(b.rows.begin(), b.rows.end(), nullptr) != b.rows.end())
          ctx.fail("every row must name an object");
      });
}

void registerPresentation(cf::ComponentRegistry& r) {
  r.add<ThemePicker>("ThemePicker")
      .field("backgroundColors", &ThemePicker::backgroundColors)
      .field("backgroundBottomColors", &ThemePicker::backgroundBottomColors)
      .field("cubeColors", &ThemePicker::cubeColors)
      .field("cubeGlowColors", &ThemePicker::cubeGlowColors)
      .field("camera", &ThemePicker::camera)
      .custom("cubeMaterial", [](ThemePicker& t, const DataValue& v, LoadContext& ctx) {
        std::string name;
        cf::readValue(v, name, ctx);
        // The library is looked up in the world, so it has to be there before a ThemePicker's
        // material is read. A world without a library and a library without the name end in the
        // same error.
        const auto* library = ctx.world->service<MaterialLibrary>();
        t.cubeMaterial = library ? library->find(name) : nullptr;
        if (!t.cubeMaterial) ctx.fail("no material named \"" + name + "\" in \"materials\"");
      });
  r.add<TouchEffect>("TouchEffect")
      .field("pressArea", &TouchEffect::pressArea)
      .field("effect", &TouchEffect::effect)
      .field("ripple", &TouchEffect::ripple);
  r.add<TouchRipple>("TouchRipple")
      .field("duration", &TouchRipple::duration)
      .field("startScale", &TouchRipple::startScale)
      .field("endScale", &TouchRipple::endScale);
}

void registerWiring(cf::ComponentRegistry& r) {
  // The validator insists on flow, hud and payout. It lets sound, board, gauge, themes and
  // earnedText stay unset, so code using those must expect null.
  r.add<RewardScreens>("RewardScreens")
      .field("flow", &RewardScreens::flow)
      .field("hud", &RewardScreens::hud)
      .field("sound", &RewardScreens::sound)
      .field("board", &RewardScreens::board)
      .field("gauge", &RewardScreens::gauge)
      .field("payout", &RewardScreens::payout)
      .field("themes", &RewardScreens::themes)
      .field("earnedText", &RewardScreens::earnedText)
      .validate([](RewardScreens& w, LoadContext& ctx) {
        // Without these a clear would never be paid or never reach the next stage.
        auto require = [&ctx](const void* reference, const char* field) {
          // Taking const void* lets one helper test pointers to unrelated types.
          if (reference) return;
          ctx.field = field;
          ctx.fail("a required reference is missing");
        };
        require(w.flow, "flow");
        require(w.hud, "hud");
        require(w.payout, "payout");
      });
}

}  // namespace

void registerRewardComponents(cf::ComponentRegistry& registry) {
  registerCoins(registry);
  registerRanking(registry);
  registerPresentation(registry);
  registerWiring(registry);
}

}  // namespace cupfall
