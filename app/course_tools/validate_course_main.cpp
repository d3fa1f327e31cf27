// validate-course: pours balls of both colours through every pattern of every course section
// and reports, per pattern, whether every ball reached the section below or the goal cup.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/course_tools/course_validator.h"
#include "platform/core/log.h"
#include "platform/scene/data_value.h"

namespace {

void printHelp() {
  std::printf(
      "usage: validate-course [options]\n"
      "Pours balls of both colours from several entry points through every pattern of every\n"
      "course section, with the bricks acting on them, and reports per pattern whether every\n"
      "ball reached the section below (or the goal cup), the slowest pour and any ball that\n"
      "came to rest on the course. Balls resting on a standing count wall are held, not stuck.\n"
      "Every count wall must break under a pour of as many balls as it can need (its target,\n"
      "or the largest draw at its height), and every relay cup must catch a pour over it, fill,\n"
      "and, tipped through the pointer, spray balls that get through. A pattern with a relay\n"
      "cup is poured into the cup's mouth, where the funnel above brings the balls.\n"
      "Exits with 1 when a pattern fails, 2 on bad options or data.\n\n"
      "  --scene FILE       the game scene (default assets/scenes/game.json)\n"
      "  --course FILE      the course's stage table (default: the one the scene names)\n"
      "  --section FOLDER   only the patterns of this section folder\n"
      "  --entries X,X,...  sideways pour centres (default -4,-1.5,0,1.5,4)\n"
      "  --balls N          balls per pour (default 16)\n"
      "  --pours N          pours per pattern (default: every entry point with each colour;\n"
      "                     fewer take the first entry points, alternating the colour)\n"
      "  --timeout S        game seconds a pour may take (default 20)\n"
      "  --seed N           seed of the hidden brick values (default 1)\n"
      "  --quiet            no progress lines\n"
      "  --help             this text\n");
}

// Splits the text at commas and replaces whatever the caller had, so the default entry points are
// gone once this runs, even when it fails. For "-4,0" the first comma is at 2, giving "-4"; the
// search resumes at 3, finds no further comma, and "0" is the last part. A true result means at
// least one entry, which validatePattern relies on because it divides by the number of entries.
bool parseEntries(const std::string& text, std::vector<float>& out) {
  out.clear();
  std::size_t start = 0;
  // The bound includes text.size() so that an empty last part is still looked at: "1," leaves
  // start at 2, equal to the size, and the empty part is then refused instead of being dropped.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    float v = std::strtof(part.c_str(), &end);
    // strtof stops at the first character it cannot use, so the end pointer must have reached the
    // terminator: "1.5x" stops at the x and is refused.
    if (part.empty() || *end != '\0') return false;
    out.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !out.empty();
}

// Fills the options in argument order, so a repeated option keeps its last value and one not given
// keeps its default. Each false return has already printed its reason to stderr; the caller only
// has to exit.
bool parse(int argc, char** argv, cupfall::ValidationOptions& o, bool& help, bool& quiet) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i past the value through the reference capture, so the loop does not read the value as
    // an option. A leading minus is accepted, which lists such as -4,0,4 need.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "validate-course: %s needs a value\n", a.c_str());
        return nullptr;
      }
      return argv[++i];
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--scene" || a == "--course" || a == "--section" || a == "--entries" ||
               a == "--balls" || a == "--pours" || a == "--timeout" || a == "--seed") {
      if (!(v = value())) return false;
      if (a == "--scene") o.scenePath = v;
      if (a == "--course") o.coursePath = v;
      if (a == "--section") o.onlySection = v;
      if (a == "--entries" && !parseEntries(v, o.entries)) {
        std::fprintf(stderr, "validate-course: --entries takes numbers separated by commas\n");
        return false;
      }
      // atoi yields 0 for text that is no number, and the range check after the loop then refuses
      // it.
      if (a == "--balls") o.ballsPerPour = std::atoi(v);
      if (a == "--pours") o.pours = std::atoi(v);
      if (a == "--timeout") o.timeout = static_cast<float>(std::atof(v));
      if (a == "--seed") o.seed = std::strtoull(v, nullptr, 10);
    } else {
      std::fprintf(stderr, "validate-course: unknown option %s (see --help)\n", a.c_str());
      return false;
    }
  }
  // Checked once all arguments are read, so their order does not matter. Zero pours is valid and
  // means every entry point with each colour. The negated comparison also refuses a timeout that
  // is not a number.
  if (o.ballsPerPour < 1 || o.ballsPerPour > 200 || o.pours < 0 || o.pours > 1000 ||
      !(o.timeout > 0)) {
    std::fprintf(stderr,
                 "validate-course: --balls takes 1 to 200, --pours 0 to 1000, --timeout a "
                 "positive time\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  cupfall::ValidationOptions options;
  bool help = false, quiet = false;
  if (!parse(argc, argv, options, help, quiet)) return 2;
  // Looked at only after the whole command line parsed, so a bad option beside --help still exits
  // with 2.
  if (help) {
    printHelp();
    return 0;
  }
  cf::log::setStderrLevel(cf::LogLevel::Warning);
  std::vector<cupfall::PatternResult> results;
  try {
    // Progress goes to stderr, which leaves stdout to the report alone. The count passed in is of
    // patterns already finished, hence the 1 added. Patterns skipped by --section still count in
    // both numbers.
    results = cupfall::validateCourse(options, [&](int done, int total, const std::string& name) {
      if (!quiet) std::fprintf(stderr, "[%d/%d] %s\n", done + 1, total, name.c_str());
    });
  } catch (const cf::DataError& e) {
    std::fprintf(stderr, "validate-course: %s\n", e.what());
    return 2;
  }
  int failed = 0;
  std::printf("%-12s %-24s %6s %7s %6s %5s %7s %8s %6s %7s  %s\n", "section", "pattern", "balls",
              "through", "taken", "held", "relayed", "at rest", "lost", "slowest", "result");
  for (const auto& r : results) {
    // The widths repeat those of the heading; the slowest time takes 6 places plus its "s" to fill
    // the heading's 7.
    std::printf("%-12s %-24s %6d %7d %6d %5d %7d %8d %6d %6.1fs  %s\n", r.section.c_str(),
                r.pattern.c_str(), r.balls, r.through, r.destroyed, r.held, r.relayed, r.atRest,
                r.lost, static_cast<double>(r.slowest), r.ok() ? "ok" : "FAIL");
    // A failed pattern may have no lines here, because ok() also fails when the ball counts do not
    // add up: 16 balls with 14 through and 1 destroyed make only 15.
    for (const auto& p : r.problems)
      std::printf("    %s\n", p.c_str());
    failed += r.ok() ? 0 : 1;
  }
  std::printf("%zu patterns, %d failed\n", results.size(), failed);
  return failed == 0 ? 0 : 1;
}
