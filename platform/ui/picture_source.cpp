/*
 * Turns a picture name into its .svg path under an assets folder, and checks that the name is
 * relative, has no parent step and leads to a regular file.
 */
#include "platform/ui/picture_source.h"

#include <filesystem>

namespace cf {

std::string pictureSourcePath(const std::string& assetsRoot, std::string_view name) {
  return (std::filesystem::path(assetsRoot) / (std::string(name) + ".svg")).string();
}

std::string checkPictureSource(const std::string& assetsRoot, std::string_view name) {
  if (name.empty()) return "empty picture name";
  const std::filesystem::path relative(name);
  // Names stay inside the assets folder.
  if (relative.is_absolute()) return "picture name \"" + std::string(name) + "\" is absolute";
  for (const auto& part : relative) {
    if (part == "..") return "picture name \"" + std::string(name) + "\" leaves the assets folder";
  }
  const std::string path = pictureSourcePath(assetsRoot, name);
  // With an error code the lookup answers false instead of throwing, so a path that cannot be
  // examined is reported as missing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return "no picture \"" + std::string(name) + "\" (" + path + " is missing)";
  return {};
}

}  // namespace cf
