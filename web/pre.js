// Before the game's main runs: the data directory is an IndexedDB folder, read back from the browser first, so a
// reload or a closed browser keeps the saves.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('deskwork-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('deskwork: the saves could not be read from IndexedDB:', err);
    removeRunDependency('deskwork-data');
  });
});

// Copies the data directory to IndexedDB after each save. One copy runs at a time; a save made meanwhile is copied
// by one more run after it. `Module.deskworkSyncs` counts finished copies (the browser tests wait on it).
Module.deskworkSyncs = 0;
Module.deskworkSync = (function () {
  var running = false, again = false;
  function run() {
    running = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('deskwork: the saves could not be copied to IndexedDB:', err);
      running = false;
      Module.deskworkSyncs++;
      if (again) {
        again = false;
        run();
      }
    });
  }
  return function () {
    if (running) again = true;
    else run();
  };
})();

// What the page (and its tests) read of the game: a dump as the headless host writes it, and a widget's place on
// the screen. Both answer null before the game runs.
function deskworkCall(fn, text) {
  if (!Module.calledRun) return null;
  var p = allocateUTF8(text || '');
  try {
    var out = UTF8ToString(fn(p));
    return out ? JSON.parse(out) : null;
  } finally {
    _free(p);
  }
}
Module.deskworkDump = function (target) { return deskworkCall(Module._deskwork_dump, target); };
Module.deskworkScreenRect = function (id) { return deskworkCall(Module._deskwork_screen_rect, id); };
