#pragma once
// Pointer scripts: one event a line, "<seconds> down|up|move <x> <y>", at game time, in
// pixels from the bottom left of the screen. Blank lines and lines starting with '#' are
// skipped.

#include <string>

#include "platform/input/input.h"

namespace cupfall {

/// Reads a script into `out`; throws cf::DataError naming the file, line and fault (also for
/// a path that is no regular file, or a file past 16 MB).
void loadPointerScript(const std::string& path, cf::ScriptedInput& out);
/// Parses script text; `sourceName` names it in errors.
void parsePointerScript(const std::string& text, const std::string& sourceName,
                        cf::ScriptedInput& out);

}  // namespace cupfall
