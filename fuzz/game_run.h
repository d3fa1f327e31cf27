#pragma once
// The real game for a fuzz target to play its input in: the real scene and assets, a course of
// the target's own beside the real one (links to the real stage table and section folders, so
// that a target can replace one file of it) and a few frames of play.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game/game_session.h"
#include "fuzz/scratch_dir.h"
#include "platform/core/log.h"
#include "platform/scene/data_value.h"
#include "stage/course_data.h"

namespace cupfall::fuzz {

inline std::filesystem::path realAssets() {
  return std::filesystem::path(CUPFALL_SOURCE_DIR) / "assets";
}

/// scratch/course/: links to the real stage table and section folders, except those the
/// target writes itself.
inline std::filesystem::path scratchCourse() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path course = scratchDir() / "course";
    std::filesystem::create_directories(course);
    for (const auto& entry : std::filesystem::directory_iterator(realAssets() / "course")) {
      std::error_code exists;
      std::filesystem::create_symlink(entry.path(), course / entry.path().filename(), exists);
    }
    return course;
  }();
  return dir;
}

inline void writeFile(const std::filesystem::path& file, const std::uint8_t* data,
                      std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// Loads the game (the real scene unless `options` name one; saved state in memory, so no
/// access report is posted) and plays a few frames; a bad input must be a load error.
inline void playGame(SessionOptions options) {
  static const bool quiet = (cf::log::setStderrLevel(cf::LogLevel::Error), true);
  (void)quiet;
  options.persistent = false;
  if (options.scenePath.empty()) options.scenePath = realAssets() / "scenes" / "game.json";
  try {
    GameSession session(options);
    for (int frame = 0; frame < 3; ++frame)
      session.step();
  } catch (const cf::DataError& e) {
    // The expected outcome for a broken file; CUPFALL_FUZZ_VERBOSE=1 tells why a seed fails.
    if (std::getenv("CUPFALL_FUZZ_VERBOSE")) std::fprintf(stderr, "load error: %s\n", e.what());
  }
}

/// Plays the game on the course of `stagesFile`, when the course loads: most inputs do not,
/// and the course alone is read in a fraction of the game's load.
inline void playCourse(const std::filesystem::path& stagesFile) {
  try {
    loadCourse(stagesFile);
  } catch (const cf::DataError& e) {
    if (std::getenv("CUPFALL_FUZZ_VERBOSE")) std::fprintf(stderr, "load error: %s\n", e.what());
    return;
  }
  SessionOptions options;
  options.coursePath = stagesFile;
  playGame(options);
}

}  // namespace cupfall::fuzz
