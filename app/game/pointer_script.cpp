/*
 * Turns the text of a pointer script into timed events on a ScriptedInput. The loader reads the
 * file under a size cap and passes its path on as the name used in errors. The parser works line
 * by line and adds each event as soon as its line has passed the checks, so when a bad line
 * throws, the events of the lines before it are already in `out`.
 */
#include "app/game/pointer_script.h"

#include <cmath>
#include <sstream>

#include "platform/scene/data_value.h"

namespace cupfall {

namespace {
// A script of a long play session is a few hundred kilobytes.
constexpr std::size_t kMaxScriptBytes = 16u << 20;
}  // namespace

void parsePointerScript(const std::string& text, const std::string& sourceName,
                        cf::ScriptedInput& out) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    // Throws, so nothing after a call to it runs for that line. Skipped lines count too, so the
    // number matches what an editor shows.
    auto fail = [&](const std::string& what) {
      throw cf::DataError(sourceName + ":" + std::to_string(number) + ": " + what);
    };
    double time = 0;
    try {
      // stod stops at the first character it can't use: "1.5s" gives 1.5 with `used` at 3 against
      // a size of 4, and is refused.
      std::size_t used = 0;
      time = std::stod(first, &used);
      if (used != first.size()) fail("the time \"" + first + "\" is not a number");
    } catch (const std::logic_error&) {
      // stod's invalid_argument and out_of_range both derive from logic_error, so a time too large
      // for a double ends here as well.
      fail("the time \"" + first + "\" is not a number");
    }
    // A time that is not a number would never compare as due, holding back every later event.
    if (!std::isfinite(time)) fail("the time \"" + first + "\" is not a finite number");
    if (time < 0) fail("the time must not be negative");
    std::string kind;
    float x = 0, y = 0;
    if (!(words >> kind >> x >> y)) fail("expected \"<seconds> down|up|move <x> <y>\"");
    if (!std::isfinite(x) || !std::isfinite(y)) fail("the position must be finite numbers");
    std::string extra;
    if (words >> extra) fail("unexpected \"" + extra + "\" after the position");
    cf::PointerEvent event;
    event.position = {x, y};
    if (kind == "down") {
      event.kind = cf::PointerEvent::Kind::Down;
    } else if (kind == "up") {
      event.kind = cf::PointerEvent::Kind::Up;
    } else if (kind == "move") {
      event.kind = cf::PointerEvent::Kind::Move;
    } else {
      fail("unknown event \"" + kind + "\" (down, up or move)");
    }
    out.at(time, event);
  }
}

void loadPointerScript(const std::string& path, cf::ScriptedInput& out) {
  parsePointerScript(cf::readTextFile(path, kMaxScriptBytes), path, out);
}

}  // namespace cupfall
