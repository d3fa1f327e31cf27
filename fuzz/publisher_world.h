#pragma once
// A world with the publisher's services and nothing of the game: far quicker to make than the
// game, for targets whose input only the publisher's layer reads.

#include <memory>

#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "services/publisher_runtime.h"

namespace cupfall::fuzz {

struct PublisherWorld {
  cf::KeyValueStore store;  // in memory
  std::unique_ptr<cf::World> world = std::make_unique<cf::World>();

  /// Installs the services with `options`; no access report is posted.
  explicit PublisherWorld(Vantora::PublisherRuntimeOptions options) {
    world->provide(&store);
    options.accessReport = false;
    options.analyticsCheckSeconds = 0;
    Vantora::installPublisherServices(*world, options);
  }
  /// Steps `frames` frames of `seconds` each.
  void run(int frames, float seconds) {
    for (int i = 0; i < frames; ++i)
      world->step(seconds);
  }
};

}  // namespace cupfall::fuzz
