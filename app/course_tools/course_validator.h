#pragma once
// Pours balls through every pattern of every course section and checks that each ball reaches
// the section below (or the goal cup, where the section can be the last): on the real game
// scene, headless, with the bricks acting on the balls of both colours. Balls resting on a
// standing count wall are held, not stuck: the wall waits for more. What a player needs of each
// element is checked too: every count wall breaks under a pour of as many balls as it can
// need, and every relay cup catches a pour over it, fills, and, tipped through the pointer as
// a player would, sprays balls that get through.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace cupfall {

struct ValidationOptions {
  std::filesystem::path scenePath;   ///< empty: the game scene found from the working folder
  std::filesystem::path coursePath;  ///< empty: the stage table the scene names
  std::vector<float> entries{-4.0f, -1.5f, 0.0f, 1.5f, 4.0f};  ///< pour centres, sideways
  int ballsPerPour = 16;  ///< balls poured at a time, in a block
  /// Pours per pattern; 0: every entry point with each colour. Fewer than the entry points
  /// take the first ones, the colour alternating from pattern to pattern.
  int pours = 0;
  float rest = 1.0f;        ///< game seconds a ball may stand still before it counts as stuck
  float timeout = 20.0f;    ///< game seconds a pour may take
  std::uint64_t seed = 1;   ///< hidden brick values are drawn from it
  std::string onlySection;  ///< when set: only this section folder
};

/// What happened to the balls of one pattern, over all its pours.
struct PatternResult {
  std::string section;  ///< the section's folder
  std::string pattern;  ///< the pattern's file stem
  int sectionIndex = 0;
  int patternIndex = 0;
  int pours = 0;
  int balls = 0;          ///< balls that came into being (poured and multiplied)
  int through = 0;        ///< reached the section below or the goal
  int destroyed = 0;      ///< taken by a brick of the other colour
  int held = 0;           ///< at rest on a standing count wall when the pour ended
  int relayed = 0;        ///< caught by a relay cup, which poured fresh balls on for them
  int atRest = 0;         ///< stood still on the course
  int lost = 0;           ///< still falling when the pour timed out
  int walls = 0;          ///< count walls checked by a pour that should break them
  int cups = 0;           ///< relay cups checked by a pour over them
  int elementFaults = 0;  ///< walls that did not break, cups that did not catch, fill or pour
  float slowest = 0;      ///< game seconds of the slowest pour, until its last ball got through
  std::vector<std::string> problems;  ///< one line per stuck or lost ball or faulty element
                                      ///< (the first few)

  bool ok() const {
    return atRest == 0 && lost == 0 && elementFaults == 0 &&
           through + destroyed + held + relayed == balls;
  }
};

/// Runs every pour; `progress` is called before each pattern with (done, total, name).
std::vector<PatternResult> validateCourse(
    const ValidationOptions& options,
    const std::function<void(int, int, const std::string&)>& progress = {});

}  // namespace cupfall
