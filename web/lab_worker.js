// The lab's part of the worker (appended after worker.js, whose host object
// and file table it extends). In a run's worker: what the lab needs of the
// run, its files, its seed and now and then a snapshot of the network. In the
// lab's own worker: the module that loads that network and answers the
// page's requests with the tool's code (web/kerno_web_lab.cpp).
'use strict';

// ---- a run's worker ----

const labSnapshotMilliseconds = 200; // the eye follows a few pictures a second
let labWatching = false;              // the lab is open: snapshots while training runs
let labFilesRead = [];                // [name, bytes] of each file the run read, in order
let labSeconds = 0;                   // the clock's seconds the run drew its weights from
let labStartedAt = null;              // when the first cycle ended
let labSnapshotAt = 0;

const labPlainFile = kernoHost.file;
const labPlainNow = kernoHost.now;
Object.assign(kernoHost, {
  file(name) {
    const bytes = labPlainFile(name);
    if (bytes !== null && !labFilesRead.some(([read]) => read === name)) labFilesRead.push([name, bytes]);
    return bytes;
  },
  now() {
    labSeconds = labPlainNow();
    return labSeconds;
  },
  // Asked after every cycle: cheap unless a snapshot is due. The first cycle
  // also tells the page what the run started from: the definition (the first
  // file read), the weights file over the drawn weights (the second, if any)
  // and the seed, the clock's low 16 bits.
  labSnapshotWanted(cycle, last) {
    const now = performance.now();
    if (labStartedAt === null) {
      labStartedAt = now;
      const [definition, weights] = labFilesRead;
      postMessage({ type: 'lab-start', definition, weights: weights || null, seed: labSeconds & 0xFFFF });
    }
    if (!last && !(labWatching && now - labSnapshotAt >= labSnapshotMilliseconds)) return false;
    labSnapshotAt = now;
    return true;
  },
  labSnapshot(cycle, error, completed, last, weights, changes) {
    // The run's time from its first cycle's end to its last's, for the page.
    const trainingMs = last ? performance.now() - labStartedAt : null;
    postMessage({ type: 'lab-snapshot', cycle, error, completed, last, weights, changes, trainingMs },
      [weights.buffer, changes.buffer]);
  },
});

// ---- the lab's worker ----

let labModule = null;
let labRun = null;        // the run's start: { definition: [name, bytes], weights, seed }
let labLatest = null;     // the latest snapshot
let labExample = 1;
let labDrawPending = false;
let labStale = false;     // a newer snapshot or example than the picture drawn
let labShowing = false;   // a picture is on its way to the screen: the next one waits
let labDrawStarted = 0;   // when the latest picture was asked for
let labTextAsked = [];    // the texts the module reads: names, rate, momentum

Object.assign(kernoHost, {
  labText(which) { return labTextAsked[which] || ''; },
  labSeed() { return labRun.seed; },
  labLatest() { return labLatest; },
  labLoaded(why, examples, fits) { postMessage({ type: 'lab-loaded', why, examples, fits }); },
  labPictures(cycle, diagram, surface) {
    postMessage({ type: 'lab-pictures', cycle, diagram, surface, drawMs: performance.now() - labDrawStarted });
  },
  labTraced(text, why) { postMessage({ type: 'lab-traced', text, why }); },
  labToolRun(errors, completedAt, note, why) {
    postMessage({ type: 'lab-tool-run', errors, completedAt, note, why }, [errors.buffer]);
  },
});

// The newest snapshot only, and only once the page has shown the picture
// before: a busy or hidden page is sent fewer pictures, never a queue of them.
function labDraw() {
  labDrawPending = false;
  if (labModule === null || labLatest === null || labShowing || !labStale) return;
  labStale = false;
  labShowing = true;
  const s = labLatest;
  labDrawStarted = performance.now();
  labModule._kerno_lab_draw(s.cycle, s.error, s.completed ? 1 : 0, s.last && !s.completed ? 1 : 0, labExample);
}
function labScheduleDraw() {
  labStale = true;
  if (labDrawPending) return;
  labDrawPending = true;
  setTimeout(labDraw, 0);
}

const labRequests = [];   // requests that came before the module
function labHandle(message) {
  if (message.type === 'lab-start') {
    labRun = message;
    labLatest = null;
    files = new Map([message.definition, ...(message.weights ? [message.weights] : [])]);
    labTextAsked = [message.definition[0], message.weights ? message.weights[0] : ''];
    labModule._kerno_lab_load();
  } else if (message.type === 'lab-snapshot') {
    labLatest = message;
    labScheduleDraw();
  } else if (message.type === 'lab-shown') {
    labShowing = false;
    if (labStale) labScheduleDraw();
  } else if (message.type === 'lab-example') {
    labExample = message.example;
    labScheduleDraw();
  } else if (message.type === 'lab-trace') {
    const m = message;
    labModule._kerno_lab_trace(m.cycle, m.example, m.node, m.from, m.to, m.fromSnapshot ? 1 : 0);
  } else if (message.type === 'lab-tool-run') {
    labTextAsked[2] = message.rate;
    labTextAsked[3] = message.momentum;
    labModule._kerno_lab_tool_run();
  }
}

self.addEventListener('message', (event) => {
  const message = event.data;
  if (message.type === 'lab-watch') {
    labWatching = message.on;
    return;
  }
  if (!/^lab-/.test(message.type)) return;
  if (labModule !== null) {
    labHandle(message);
    return;
  }
  // The first message makes the module ('lab-hello' does, as the lab opens).
  labRequests.push(message);
  if (labRequests.length > 1) return;
  createKerno({ kernoHost, noInitialRun: true }).then((module) => {
    labModule = module;
    postMessage({ type: 'lab-ready' });
    for (const waiting of labRequests.splice(0)) labHandle(waiting);
  }, (reason) => postMessage({ type: 'failed', text: String(reason) }));
});
