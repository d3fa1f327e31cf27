#pragma once
// A directory of this process for the files a fuzz target writes, removed at exit.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace cupfall::fuzz {

inline const std::filesystem::path& scratchDir() {
  struct Dir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cupfall-fuzz-" + std::to_string(::getpid()));
    Dir() { std::filesystem::create_directories(path); }
    ~Dir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Dir dir;
  return dir.path;
}

}  // namespace cupfall::fuzz
