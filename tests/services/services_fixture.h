#pragma once
// A world with the publisher's services on their SDK stand-ins and a fixed calendar clock, driven
// frame by frame. Network answers arrive from the HTTP client's thread, so waits for them step
// frames and sleep a little between.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/sdk/wall_clock.h"
#include "platform/storage/key_value_store.h"
#include "services/orvane.h"
#include "services/publisher_runtime.h"

namespace cupfall::testing {

/// 2026-03-14 14:37:25 local time, at UTC+2.
inline cf::CivilTime kLaunchLocal{2026, 3, 14, 14, 37, 25, 0};
inline constexpr std::int64_t kOffset = 2 * 3600;

class ServicesFixture : public ::testing::Test {
 protected:
  ServicesFixture() : clock(0, kOffset) { clock.setLocal(kLaunchLocal); }

  /// A fresh world over `store`, with the services installed (nothing started yet). It posts no
  /// access report unless `adjust` asks for one.
  void makeWorld(std::function<void(Vantora::PublisherRuntimeOptions&)> adjust = {}) {
    world.reset();
    world = std::make_unique<cf::World>();
    world->provide(&store);
    Vantora::PublisherRuntimeOptions o;
    o.clock = &clock;
    o.settings.deviceId = "device-1234";
    o.analyticsCheckSeconds = 0;
    o.headless = false;  // tests close full-screen ads themselves
    o.accessReport = false;
    if (adjust) adjust(o);
    Vantora::installPublisherServices(*world, o);
  }
  Vantora::Orvane& orvane() { return *world->service<Vantora::Orvane>(); }

  /// Steps frames of `dt` real seconds until `done` holds or `limit` frames have passed.
  bool stepUntil(const std::function<bool()>& done, int limit = 3000, float dt = 0.05f) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      world->step(dt);
    }
    return done();
  }
  void steps(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i)
      world->step(dt);
  }

  cf::FixedClock clock;
  cf::KeyValueStore store;
  cf::LogCapture log;
  std::unique_ptr<cf::World> world;
};

}  // namespace cupfall::testing
