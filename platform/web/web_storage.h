#pragma once
// Saved state in the browser's persistent storage. The page mounts its IndexedDB file system at
// kWebDataDir and fills it from the browser's copy before main runs (page_storage.js); the
// store writes its file there as on the desktop, with the same rules for a corrupt or foreign
// value, and every save is copied back to the browser's storage.

#include "platform/storage/key_value_store.h"

namespace cf {

/// Where the saved state lives in the browser build's file system.
inline constexpr const char* kWebDataDir = "/data";

/// Copies the data folder to the browser's storage; a copy asked for while one runs follows it.
void syncWebStorage();
/// Copies after every save of `store` (after whatever handler the store had).
void keepWebStorageSynced(KeyValueStore& store);

}  // namespace cf
