/*
 * Turns the scene's tuning section into one checked Tuning and answers the goal bar and coin
 * questions from it. readTuning looks up each key of the section in the table of fieldReaders,
 * whose readers store a value and check its range; it then looks for missing names and last
 * compares fields with each other. loadTuningSection keeps the result as the world's service and
 * passes gravity and step on. The range checks are what the arithmetic in the Tuning methods rests
 * on, such as divisors of at least 1.
 */
#include "model/tuning.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/physics/physics_world.h"

namespace cupfall {

// The lookup comes first, so a tuning already kept by the world is returned and the defaults are
// made only where there is none.
const Tuning& Tuning::of(cf::World& world) {
  if (const Tuning* t = world.service<Tuning>()) return *t;
  return world.emplaceService<Tuning>();
}

// With a goalTarget of 150 this gives about 0.00667, so 150 balls fill the bar once. The section's
// reader refuses a target below 1, which keeps the divisor from being zero.
float Tuning::firstFillRate() const {
  // Written as the bar's percentages, so the rate is the one the bar has always had.
  return 100.0f / static_cast<float>(goalTarget) * 0.01f;
}

// Matches the exact count, not a range: with the defaults 50 gives the new rate, while 49 and 51
// give back `before`. The caller must therefore ask at each arrival and carry the answer forward;
// skipping 50 would miss that change.
float Tuning::fillRateAt(int arrivals, float before) const {
  for (const FillRate& rate : fillRates) {
    if (rate.fromBall == arrivals) return rate.perBall;
  }
  return before;
}

bool Tuning::earnsCoin(int arrivals) const {
  for (int at : coinArrivals) {
    if (at == arrivals) return true;
  }
  // An empty list counts from 0. With the defaults the last listed arrival is 300, so coins follow
  // at 400 and 500.
  const int last = coinArrivals.empty() ? 0 : coinArrivals.back();
  // The first test is needed because a negative multiple also leaves remainder 0: 200 arrivals
  // give (200 - 300) % 100 == 0 and would earn a coin that is not in the list.
  return arrivals > last && (arrivals - last) % coinEveryAfter == 0;
}

namespace {

using cf::DataValue;
using cf::LoadContext;
using FieldReader = std::function<void(const DataValue&, Tuning&, LoadContext&)>;

// A number as people write it: 0.02, not 0.020000.
std::string written(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Makes a reader for one field, bound through a member pointer. The value is stored before it is
// checked, which is harmless because readTuning fills a local Tuning.
FieldReader seconds(float Tuning::*field, float least = 0) {
  return [field, least](const DataValue& v, Tuning& t, LoadContext& ctx) {
    cf::readValue(v, t.*field, ctx);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(t.*field >= least && t.*field <= 60))
      ctx.fail("must be from " + written(least) + " to 60 seconds");
  };
}

FieldReader step(float Tuning::*field) {
  return [field](const DataValue& v, Tuning& t, LoadContext& ctx) {
    cf::readValue(v, t.*field, ctx);
    // The limit is a float like the field: 0.1 read as a float is slightly above the double 0.1
    // and would be refused against that.
    if (!(t.*field > 0 && t.*field <= 0.1f))
      ctx.fail("a physics step is above 0 and at most 0.1 s");
  };
}

FieldReader count(int Tuning::*field) {
  return [field](const DataValue& v, Tuning& t, LoadContext& ctx) {
    cf::readValue(v, t.*field, ctx);
    // Zero must not pass: firstFillRate divides by goalTarget and earnsCoin takes a remainder by
    // coinEveryAfter.
    if (t.*field < 1) ctx.fail("must be a whole number of at least 1");
  };
}

void readGravity(const DataValue& v, Tuning& t, LoadContext& ctx) {
  cf::readValue(v, t.gravity, ctx);
  // Only y is checked, so a sideways part in x or z is accepted.
  if (!(t.gravity.y < 0)) ctx.fail("gravity must pull down (y below 0), in m/s²");
}

void readScale(const DataValue& v, Tuning& t, LoadContext& ctx) {
  cf::readValue(v, t.targetGravityScale, ctx);
  if (!(t.targetGravityScale > 0 && t.targetGravityScale <= 10))
    ctx.fail("a gravity factor is above 0 and at most 10");
}

void readFillRates(const DataValue& v, Tuning& t, LoadContext& ctx) {
  if (!v.isArray()) ctx.fail("expected a list of {\"fromBall\", \"perBall\"}, got " + v.kindName());
  // The section's list replaces the default rates instead of adding to them. An empty list is
  // accepted and leaves the first fill rate in force throughout.
  t.fillRates.clear();
  for (std::size_t i = 0; i < v.asArray().size(); ++i) {
    // Each level works on its own copy of the context, so a message can end in a path like
    // fillRates[1].perBall while the caller's field stays as it was.
    LoadContext item = ctx;
    item.field = ctx.field + "[" + std::to_string(i) + "]";
    const DataValue& rate = v.asArray()[i];
    if (!rate.isObject()) item.fail("expected {\"fromBall\", \"perBall\"}, got " + rate.kindName());
    FillRate r;
    for (const auto& [key, value] : rate.asObject()) {
      LoadContext f = item;
      f.field = item.field + "." + key;
      if (key == "fromBall") {
        cf::readValue(value, r.fromBall, f);
        if (r.fromBall < 1) f.fail("must be a whole number of at least 1");
      } else if (key == "perBall") {
        cf::readValue(value, r.perBall, f);
        if (!(r.perBall > 0 && r.perBall <= 1)) f.fail("a share of the bar, above 0 and at most 1");
      } else {
        f.fail("unknown field (fromBall or perBall)");
      }
    }
    // Zero still means "not given" here, because the readers above refuse a zero for either key.
    if (r.fromBall == 0 || r.perBall == 0) item.fail("needs both fromBall and perBall");
    // Equal counts are refused as well: fillRateAt returns the first match, so a second rate for
    // the same ball would never apply.
    if (!t.fillRates.empty() && r.fromBall <= t.fillRates.back().fromBall)
      item.fail("fromBall must rise from one rate to the next");
    t.fillRates.push_back(r);
  }
}

void readCoinArrivals(const DataValue& v, Tuning& t, LoadContext& ctx) {
  cf::readValue(v, t.coinArrivals, ctx);
  if (t.coinArrivals.empty()) ctx.fail("needs at least one number of arrivals");
  for (std::size_t i = 0; i < t.coinArrivals.size(); ++i) {
    if (t.coinArrivals[i] < 1) ctx.fail("arrivals are whole numbers of at least 1");
    // earnsCoin takes the last entry as the highest, so the order matters as much as the values.
    if (i > 0 && t.coinArrivals[i] <= t.coinArrivals[i - 1])
      ctx.fail("arrivals must rise from one to the next");
  }
}

// The table is both the list of allowed names and the list of required ones: a field added here
// must then be given by every tuning section. It is built once, on the first call.
const std::map<std::string, FieldReader>& fieldReaders() {
  static const std::map<std::string, FieldReader> kReaders = {
      {"gravity", readGravity},
      {"physicsStep", step(&Tuning::physicsStep)},
      {"heavyPhysicsStep", step(&Tuning::heavyPhysicsStep)},
      {"heavyBallCount", count(&Tuning::heavyBallCount)},
      {"targetGravityScale", readScale},
      {"clearMinimum", count(&Tuning::clearMinimum)},
      {"goalTarget", count(&Tuning::goalTarget)},
      {"burstMinimum", count(&Tuning::burstMinimum)},
      {"fillRates", readFillRates},
      {"coinArrivals", readCoinArrivals},
      {"coinEveryAfter", count(&Tuning::coinEveryAfter)},
      {"clearDelay", seconds(&Tuning::clearDelay)},
      {"clearCheckInterval", seconds(&Tuning::clearCheckInterval, 0.02f)},
      {"retryButtonDelay", seconds(&Tuning::retryButtonDelay)},
      {"nextButtonDelay", seconds(&Tuning::nextButtonDelay)},
  };
  return kReaders;
}

// Checks between fields, once every field is read.
void checkTogether(const Tuning& t, LoadContext& ctx) {
  // Works on a copy so the message names goalTarget. Equal values pass, such as 50 and 50.
  LoadContext c = ctx;
  c.field = ctx.field + ".goalTarget";
  // Reaching the target must lead to a clear, never to a fail.
  if (t.goalTarget < t.clearMinimum) c.fail("must be at least clearMinimum");
}

}  // namespace

Tuning readTuning(const DataValue& section, LoadContext& ctx) {
  if (!section.isObject())
    ctx.fail("expected an object of tuning values, got " + section.kindName());
  Tuning tuning;
  const auto& readers = fieldReaders();
  for (const auto& [key, value] : section.asObject()) {
    LoadContext f = ctx;
    f.field = ctx.field + "." + key;
    auto reader = readers.find(key);
    // This relies on fail not returning; the next line would otherwise use the end iterator.
    if (reader == readers.end()) f.fail("unknown tuning value");
    reader->second(value, tuning, f);
  }
  // Since every name is required, a default from Tuning cannot slip unnoticed into a section that
  // leaves a field out.
  for (const auto& [name, reader] : readers) {
    if (!section.find(name)) ctx.fail("misses \"" + name + "\"");
  }
  // Has to follow the loop: while keys are still being read, one of the two compared fields may
  // hold its default instead of the section's value.
  checkTogether(tuning, ctx);
  return tuning;
}

void loadTuningSection(const DataValue& section, LoadContext& ctx) {
  // The section is read and checked in full before the service is made, so a failure there leaves
  // the world's tuning, gravity and step as they were.
  Tuning& tuning = ctx.world->emplaceService<Tuning>(readTuning(section, ctx));
  // A world without physics skips this, so the physics system must be added before the section is
  // loaded for its gravity to arrive here.
  if (auto* physics = ctx.world->system<cf::PhysicsWorld>()) physics->setGravity(tuning.gravity);
  ctx.world->setFixedDeltaTime(tuning.physicsStep);
}

}  // namespace cupfall
