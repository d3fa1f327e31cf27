// Before main runs: the saved state's folder is the browser's persistent storage (IndexedDB),
// filled from the browser's copy, so the game finds what it saved before a reload.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('cupfall-saved-state');
  FS.syncfs(true, function (error) {
    if (error) console.warn('cupfall: the browser storage could not be read: ' + error);
    removeRunDependency('cupfall-saved-state');
  });
});
