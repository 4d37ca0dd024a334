// Runs before the program under node: the host's environment becomes the
// program's (emscripten otherwise gives it a fixed one of its own), so that
// KERNO_NO_PAUSE and KERNO_NO_VECTOR reach the engine as they do natively.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) {
    ENV[name] = process.env[name];
  }
});
