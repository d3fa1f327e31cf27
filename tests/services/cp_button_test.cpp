// The cross-promotion button on the real "VideoList" record and clips under assets/.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/core/scene_object.h"
#include "platform/scene/data_value.h"
#include "platform/sdk/url_opener.h"
#include "platform/sdk/video_player.h"
#include "platform/ui/widgets.h"
#include "services/cp_button.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

// Drives the cross-promotion button through a small world, then checks the URL opener and the
// video list loader on their own. In the button tests, start() builds an inactive object carrying
// an image, a button, a player and the CPButton, and activating that object makes the CPButton
// clean and sort its list, pick an entry by weight and play its clip. Tests hide and show the
// object to force a new pick, then read the result from the component's own list and index. The
// loader tests write records and odd clip files to a temporary directory and compare error texts.
class CrossPromotion : public ServicesFixture {
 protected:
  // The object is inactive before its components are added, so a list passed in is in place before
  // the first activation. With no list, the component is left to obtain its own.
  void start(std::optional<Vantora::CPVideoList> list = std::nullopt) {
    makeWorld([](Vantora::PublisherRuntimeOptions& o) {
      o.assetsDir = std::string(CUPFALL_SOURCE_DIR) + "/assets";
    });
    holder = &world->create("CP UI");
    holder->setActive(false);
    holder->addComponent<cf::UiImage>();
    button = &holder->addComponent<cf::UiButton>();
    player = &holder->addComponent<cf::VideoPlayer>();
    cp = &holder->addComponent<Vantora::CPButton>();
    if (list) cp->_videoList = std::move(list);
  }
  // Call this only after an activation that left at least one entry. The index refers to the
  // component's sorted and filtered list, not to the copy a test passed to start().
  std::string shownName() {
    return (*cp->_videoList)[static_cast<std::size_t>(cp->_mediaIndex)].name;
  }
  static Vantora::CPVideoList record() {
    return Vantora::loadVideoList(std::string(CUPFALL_SOURCE_DIR) + "/assets/video_list.json",
                                  std::string(CUPFALL_SOURCE_DIR) + "/assets/clips");
  }

  cf::SceneObject* holder = nullptr;
  cf::UiButton* button = nullptr;
  cf::VideoPlayer* player = nullptr;
  Vantora::CPButton* cp = nullptr;
};

// With weights 3 and 1, 4000 showings should split near 3000 to 1000. The tolerance accepts ratios
// from 2.7 to 3.3, for example 3070 to 930.
TEST_F(CrossPromotion, WeightsThreeToOneAreShownAboutThreeTimesAsOften) {
  start();
  std::map<std::string, int> shown;
  const int showings = 4000;
  for (int i = 0; i < showings; ++i) {
    holder->setActive(true);
    ++shown[shownName()];
    EXPECT_TRUE(player->isPlaying());
    holder->setActive(false);
  }
  // Both names must have appeared before the division, because operator[] would insert a zero
  // count for a missing one.
  ASSERT_EQ(shown.size(), 2u);
  double ratio = static_cast<double>(shown["Stack Tower"]) / shown["Color Road"];
  EXPECT_NEAR(ratio, 3.0, 0.3) << shown["Stack Tower"] << " : " << shown["Color Road"];
}

TEST_F(CrossPromotion, TheOrderOfTheListDoesNotChangeTheOdds) {
  auto list = record();
  std::swap(list.list[0], list.list[1]);  // the light entry first
  // Cast to int, the difference of 0.4 becomes 0, so a comparison that truncates would treat the
  // two as equal and could leave the lighter entry first.
  list.list[1].weight = 3.4f;             // weights less than 1 apart must still order
  list.list[0].weight = 3.0f;
  start(list);
  holder->setActive(true);
  EXPECT_EQ((*cp->_videoList)[0].name, "Stack Tower") << "heaviest first";
  std::map<std::string, int> shown;
  for (int i = 0; i < 4000; ++i) {
    holder->setActive(false);
    holder->setActive(true);
    ++shown[shownName()];
  }
  // The expected ratio is about 1.133, or 2125 to 1875. An even split gives 1.0, just below the
  // accepted minimum of about 1.013.
  EXPECT_NEAR(static_cast<double>(shown["Stack Tower"]) / shown["Color Road"], 3.4 / 3.0, 0.12);
}

TEST_F(CrossPromotion, EntriesWithoutStorePageOrClipAreDroppedWithAWarning) {
  auto list = record();
  // This entry keeps its clip but loses its store page, while the one added next has a page but no
  // clip, so each half of the check is exercised separately.
  list.list[0].androidUrl.clear();
  list.list.push_back(
      {"No Clip", nullptr, 5, "", "https://play.google.com/store/apps/details?id=x"});
  start(list);
  holder->setActive(true);
  ASSERT_EQ(cp->_videoList->count(), 1u);
  EXPECT_EQ((*cp->_videoList)[0].name, "Color Road");
  EXPECT_TRUE(log.contains("Removing Stack Tower because it does not contain store url or video"));
  EXPECT_TRUE(log.contains("Removing No Clip because it does not contain store url or video"));
  for (int i = 0; i < 20; ++i) {
    holder->setActive(false);
    holder->setActive(true);
    EXPECT_EQ(shownName(), "Color Road") << "the only entry is always picked";
  }
}

TEST_F(CrossPromotion, AnEmptyListPutsTheButtonAwayWithoutFreeingIt) {
  // An empty list is still a value, unlike the default nullopt, so it replaces whatever the
  // component holds.
  start(Vantora::CPVideoList{});
  holder->setActive(true);
  EXPECT_TRUE(log.contains("No CP video and url found!"));
  EXPECT_FALSE(holder->activeSelf());
  // A frame passes before the lookup, so a removal put off until the next step would be noticed
  // too.
  world->step(0.05f);
  EXPECT_EQ(world->find("CP UI"), holder) << "the HUD's reference stays valid";
  holder->setActive(true);  // the HUD shows it again at the next stage end
  EXPECT_FALSE(holder->activeSelf());
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(CrossPromotion, LosingFocusStopsAndRegainingItPicksAgain) {
  start();
  holder->setActive(true);
  world->step(0.05f);
  ASSERT_TRUE(player->isPlaying());
  // No step runs between a focus change and its check, so the player has to stop or start within
  // the setFocus call itself.
  world->setFocus(false);
  EXPECT_FALSE(player->isPlaying());
  world->setFocus(true);
  EXPECT_TRUE(player->isPlaying());
  holder->setActive(false);
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(CrossPromotion, ClipFramesAdvanceOnRealTimeAndLoop) {
  start();
  holder->setActive(true);
  // With scaled time frozen, only real time can move the clip on.
  world->setTimeScale(0);
  float fps = player->clip->fps;
  auto frames = static_cast<int>(player->clip->frames.size());
  // The extra millisecond carries playback past the frame boundary, so rounding in this step and
  // the later ones does not leave it one frame behind. The clip needs at least two frames, since
  // frame 1 is read below.
  world->step(1.0f / fps + 0.001f);
  EXPECT_EQ(player->frame(), 1);
  EXPECT_EQ(holder->getComponent<cf::UiImage>()->picture, player->clip->frames[1]);
  // One full round returns to the same frame: a clip of 4 frames would go 2, 3, 0, 1.
  for (int i = 0; i < frames; ++i)
    world->step(1.0f / fps);
  EXPECT_EQ(player->frame(), 1) << "looped";
}

TEST_F(CrossPromotion, ATapOpensTheStorePageOfTheClipShown) {
  start();
  holder->setActive(true);
  // The cast needs the world's opener to be the logging one, which records opened addresses. Any
  // other kind gives null and ends the test here.
  auto* opener = dynamic_cast<cf::LoggingUrlOpener*>(world->service<cf::UrlOpener>());
  ASSERT_NE(opener, nullptr);
  for (int i = 0; i < 10; ++i) {
    holder->setActive(false);
    holder->setActive(true);
    button->click();
    ASSERT_EQ(opener->opened.size(), static_cast<std::size_t>(i + 1));
    EXPECT_EQ(opener->opened.back(),
              (*cp->_videoList)[static_cast<std::size_t>(cp->_mediaIndex)].androidUrl);
  }
}

TEST(UrlOpener, OnlyPlainHttpAndHttpsAddressesAreOpened) {
  cf::LoggingUrlOpener opener;
  // The cases cover other schemes, addresses with no host, and spaces, a line break or shell text
  // after an accepted scheme.
  for (const char* bad :
       {"javascript:alert(1)", "file:///etc/passwd", "market://details?id=x", "https://",
        "https:///path", "https://a b", "https://a\n.com", "http://x;rm -rf ~", "intent://x"}) {
    EXPECT_FALSE(opener.open(bad)) << bad;
  }
  EXPECT_TRUE(opener.open("https://play.google.com/store/apps/details?id=com.vantora.colorroad"));
  EXPECT_TRUE(opener.open("http://example.com/page"));
  // Only the two accepted addresses are recorded; the nine refused ones leave no entry.
  EXPECT_EQ(opener.opened.size(), 2u);
}

TEST(VideoList, ABadRecordNamesTheFileEntryAndField) {
  auto dir = std::filesystem::temp_directory_path() / ("cupfall-vl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "video_list.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loader reads it.
  std::ofstream(file) << R"({"list": [{"name": "A", "weight": "heavy"}]})";
  try {
    Vantora::loadVideoList(file.string(), dir.string());
    ADD_FAILURE() << "expected an error";
  } catch (const cf::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("list[0]: field 'weight'"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

TEST(VideoList, AClipThatIsThereButNoFileNamesTheEntryAndTheClip) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("cupfall-vl-clip-" + std::to_string(::getpid()));
  // Leftovers under a reused process id would make create_symlink fail, so the directory is
  // cleared first.
  fs::remove_all(dir);
  fs::create_directories(dir / "clips");
  // The link points to itself, so the directory entry exists but resolving it never reaches a
  // file.
  fs::create_symlink("loop.json", dir / "clips" / "loop.json");
  ::mkfifo((dir / "clips" / "pipe.json").c_str(), 0600);
  // With ".json" added the name has 305 characters, over the 255-byte limit common to file
  // systems.
  const std::string longName(300, 'c');
  struct Case {
    std::string clip;
    std::string problem;
  };
  // The pipe has to be recognised by its type before it is opened: opening a pipe for reading
  // normally blocks until a writer appears, which would hang the test.
  const Case cases[] = {
      {"loop", "cannot be read (Too many levels of symbolic links)"},
      {"pipe", "not a regular file (a pipe)"},
      {longName, "cannot be read (File name too long)"},
  };
  fs::path file = dir / "video_list.json";
  for (const Case& c : cases) {
    // Each pass truncates and rewrites the record. The valid entry A comes first, so the error has
    // to carry the index of the failing entry, list[1], and not simply 0.
    std::ofstream(file) << R"({"list": [{"name": "A", "androidUrl": "https://example.com/a"},)"
                        << R"({"name": "B", "videoClip": ")" << c.clip << R"("}]})";
    try {
      Vantora::loadVideoList(file.string(), (dir / "clips").string());
      ADD_FAILURE() << c.problem << ": expected an error";
    } catch (const cf::DataError& e) {
      std::string expected = file.string() +
                             ": list[1]: field 'videoClip': " + (dir / "clips" / c.clip).string() +
                             ".json: " + c.problem;
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
  // A missing clip is not an error here, unlike one that exists but cannot be read. The entry
  // loads with a null clip, the kind the button drops when it is shown.
  std::ofstream(file) << R"({"list": [{"name": "B", "videoClip": "not-there"}]})";
  EXPECT_EQ(Vantora::loadVideoList(file.string(), (dir / "clips").string())[0].videoClip, nullptr)
      << "a clip that is not there leaves the entry without one";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cupfall::testing
