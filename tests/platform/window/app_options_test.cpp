// Options every windowed executable shares, and the pointer's pixel conversion.

#include <gtest/gtest.h>

#include "platform/window/app_loop.h"
#include "platform/window/sdl_input.h"

namespace cf {
namespace {

// The arguments are taken by value because argv needs writable characters. The program name goes
// in before the pointers are collected, as inserting afterwards would move the strings and leave
// the pointers dangling. Parsing starts after that first entry, as with a real command line.
bool parse(std::vector<std::string> args, AppOptions& out, std::vector<std::string>& rest,
           std::string& error) {
  args.insert(args.begin(), "app");
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  return parseAppOptions(static_cast<int>(argv.size()), argv.data(), out, rest, &error);
}

TEST(AppOptions, ParsesTheCommonOptionsAndPassesTheRestOn) {
  AppOptions o;
  std::vector<std::string> rest;
  std::string error;
  ASSERT_TRUE(parse({"--screenshot", "out.png", "--at", "2.5", "--balls", "40", "--size", "300x400",
                     "--require-x11", "--fixed-step", "0.02", "--frame-times", "frames.txt"},
                    o, rest, error))
      << error;
  ASSERT_EQ(o.screenshots.size(), 1u);
  EXPECT_EQ(o.screenshots[0].path, "out.png");
  EXPECT_DOUBLE_EQ(o.screenshots[0].at, 2.5);
  EXPECT_EQ(o.width, 300);
  EXPECT_EQ(o.height, 400);
  EXPECT_TRUE(o.requireX11);
  EXPECT_FLOAT_EQ(o.fixedStep, 0.02f);
  EXPECT_EQ(o.frameTimes, "frames.txt");
  // Unknown options come back in their order with their values, so the program can parse its own.
  // Here they stood between two shared options.
  EXPECT_EQ(rest, (std::vector<std::string>{"--balls", "40"}));
}

TEST(AppOptions, EachAtTimesTheScreenshotBeforeIt) {
  AppOptions o;
  std::vector<std::string> rest;
  std::string error;
  ASSERT_TRUE(parse(
      {"--screenshot", "a.png", "--at", "3", "--screenshot", "b.png", "--draw-near-screenshots"}, o,
      rest, error))
      << error;
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(o.screenshots[0].at, 3);
  // The second screenshot has no time of its own and must not inherit the 3 given to the first.
  EXPECT_DOUBLE_EQ(o.screenshots[1].at, 1) << "the default time";
  EXPECT_TRUE(o.drawNearScreenshots);
}

TEST(AppOptions, MalformedValuesAreRefused) {
  // Each entry guards a different slip. Comparisons with nan are false, so a plain range check can
  // let it through; 1e300 is finite yet out of range; 4294967297 is 2^32 + 1 and would wrap to 1
  // in 32 bits; number parsers in the C library skip a leading space and stop quietly before
  // trailing junk. A time without a screenshot before it is refused too.
  const std::vector<std::vector<std::string>> bad = {{"--screenshot"},
                                                     {"--screenshot", "a.png", "--at", "soon"},
                                                     {"--screenshot", "a.png", "--at", "-1"},
                                                     {"--at", "2"},
                                                     {"--screenshot", "a.png", "--at", "nan"},
                                                     {"--screenshot", "a.png", "--at", "1e300"},
                                                     {"--quit-after", "nan"},
                                                     {"--quit-after", "inf"},
                                                     {"--quit-after", "5s"},
                                                     {"--fixed-step", "nan"},
                                                     {"--fixed-step", "1e300"},
                                                     {"--fixed-step", "-0.01"},
                                                     {"--size", "big"},
                                                     {"--size", "0x5"},
                                                     {"--size", "540x960junk"},
                                                     {"--size", "4294967297x5"},
                                                     {"--size", "99999x960"},
                                                     {"--size", " 540x960"},
                                                     {"--frame-times"}};
  for (const auto& args : bad) {
    AppOptions o;
    std::vector<std::string> rest;
    std::string error;
    EXPECT_FALSE(parse(args, o, rest, error)) << args[0];
    // The longer cases begin with a valid screenshot and its path, so the option at fault is the
    // third argument; in the short ones it is the first.
    const std::string& culprit = args.size() > 2 ? args[2] : args[0];  // the bad option
    EXPECT_NE(error.find(culprit), std::string::npos) << error;
  }
}

TEST(AppOptions, TheEndsOfEachRangeAreAccepted) {
  AppOptions o;
  std::vector<std::string> rest;
  std::string error;
  ASSERT_TRUE(
      parse({"--quit-after", "10000000", "--fixed-step", "1", "--size", "1x16384"}, o, rest, error))
      << error;
  EXPECT_EQ(o.quitAfter, 10000000);
  EXPECT_EQ(o.fixedStep, 1.0f);
  EXPECT_EQ(o.width, 1);
  EXPECT_EQ(o.height, 16384);
  // The same options object is parsed into again, so zeros must overwrite the large values from
  // the first call; a zero treated as not given would leave 10000000 behind.
  ASSERT_TRUE(parse({"--quit-after", "0", "--fixed-step", "0"}, o, rest, error)) << error;
  EXPECT_EQ(o.quitAfter, 0);
  EXPECT_EQ(o.fixedStep, 0.0f);
}

TEST(SdlPointer, WindowPointsBecomeBottomUpPixels) {
  struct Case {
    Vec2 points, window, drawable, pixels;
  };
  const Case cases[] = {
      {{0, 0}, {540, 960}, {540, 960}, {0, 960}},           // top left
      {{540, 960}, {540, 960}, {540, 960}, {540, 0}},       // bottom right
      {{100, 200}, {540, 960}, {1080, 1920}, {200, 1520}},  // a high-density screen
  };
  for (const Case& c : cases) {
    // Window points count down from the top, pixels count up from the bottom. On the high-density
    // screen the factor is 1080 / 540 = 2, so (100, 200) becomes 200 across and 1920 - 400 = 1520
    // up.
    Vec2 p = SdlInputSource::toPixels(c.points, c.window, c.drawable);
    EXPECT_FLOAT_EQ(p.x, c.pixels.x);
    EXPECT_FLOAT_EQ(p.y, c.pixels.y);
  }
}

}  // namespace
}  // namespace cf
