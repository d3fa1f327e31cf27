/*
 * Copies the saved files to the browser's storage after each save, with at most one copy running
 * at a time.
 */
#include "platform/web/web_storage.h"

#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>

namespace cf {

void syncWebStorage() {
  // clang-format off
  EM_ASM({
    var state = Module['cupfallStorage'] || (Module['cupfallStorage'] = {running: false, again: false});
    if (state.running) { state.again = true; return; }
    var run = function() {
      state.running = true;
      state.again = false;
      FS.syncfs(false, function(error) {
        state.running = false;
        if (error) console.warn('cupfall: saving to the browser storage failed: ' + error);
        else state.synced = (state.synced || 0) + 1;
        // However many requests came in during the copy, one more run covers them, because it
        // copies the files as they are now.
        if (state.again) run();
      });
    };
    run();
  });
  // clang-format on
}

void keepWebStorageSynced(KeyValueStore& store) {
  // The old handler is moved out first, so that the new one can own it and call it.
  auto previous = std::move(store.onSave);
  store.onSave = [previous = std::move(previous)](const std::vector<std::string>& keys, bool ok) {
    if (previous) previous(keys, ok);
    syncWebStorage();
  };
}

}  // namespace cf
