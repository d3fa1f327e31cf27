// Under node the game reads the real environment (CUPFALL_* settings, HOME, XDG_DATA_HOME), as
// a native run does; without this it would see a made-up one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof process === 'object' && process.env && typeof ENV === 'object') {
    Object.assign(ENV, process.env);
  }
});
