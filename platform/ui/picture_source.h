#pragma once
// Where a picture's vector source lives. Pictures are named like "ui/coin" and drawn from
// <assets>/ui/coin.svg; the scene load checks that the file is there (headless too), and the
// window backend rasterises it at the size it is shown.

#include <string>
#include <string_view>

namespace cf {

/// The source file of picture `name` under the assets folder `assetsRoot`.
std::string pictureSourcePath(const std::string& assetsRoot, std::string_view name);

/// Empty when `name` is a relative picture name whose source file exists; otherwise what is
/// wrong, naming the file looked for.
std::string checkPictureSource(const std::string& assetsRoot, std::string_view name);

}  // namespace cf
