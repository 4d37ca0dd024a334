// The page: starts the engine in a worker, shows its console text and sends
// the typed answers, keeps the file table, offers saved files for download,
// draws the learning curve from every training cycle, stops a run on demand,
// and shows the picture the engine draws at the end of a run.
'use strict';

const consolePane = document.getElementById('console');
const answerForm = document.getElementById('answer-form');
const answer = document.getElementById('answer');
const runStatus = document.getElementById('run-status');
const fileList = document.getElementById('file-list');
const savedList = document.getElementById('saved-list');
const fileNote = document.getElementById('file-note');
const curveBox = document.getElementById('curve');
const logAxis = document.getElementById('log-axis');
const pictureBox = document.getElementById('picture');
const readout = document.getElementById('curve-readout');
const stopButton = document.getElementById('stop');

// ---- the file table: bundled examples, then the student's own files ----

const files = new Map(); // name -> Uint8Array

function latin1Bytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
  return bytes;
}

// Choosing a file opens it in the editor (editor.js); before that is loaded,
// it types the file's name as the answer.
let fileChosen = (name) => { answer.value = name; answer.focus(); };

function showFiles() {
  fileList.replaceChildren();
  for (const name of [...files.keys()].sort()) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    button.title = 'Open ' + name + ' in the editor';
    button.addEventListener('click', () => fileChosen(name));
    if (ownFiles.has(name)) button.classList.add('own');
    item.append(button);
    fileList.append(item);
  }
  forgetButton.disabled = ownFiles.size === 0;
}

// The student's own files (picked, dropped, saved by the program or from the
// editor) are kept in this browser's storage for the next visit, as their
// bytes in a Latin-1 string; nothing is sent anywhere. "Forget my files"
// removes them, and the bundled examples come back as shipped.
const storageKey = 'kerno-files';
const ownFiles = new Set();
const forgetButton = document.getElementById('forget-files');

function latin1Text(bytes) {
  let text = '';
  for (let k = 0; k < bytes.length; k += 8192) text += String.fromCharCode(...bytes.subarray(k, k + 8192));
  return text;
}

function keepFiles() {
  const kept = {};
  for (const name of ownFiles) kept[name] = latin1Text(files.get(name));
  try {
    localStorage.setItem(storageKey, JSON.stringify(kept));
    fileNote.textContent = '';
  } catch (full) {
    fileNote.textContent = 'Your files could not all be kept for your next visit: the browser\'s storage is full.';
  }
}

function restoreFiles() {
  let kept = {};
  try {
    kept = JSON.parse(localStorage.getItem(storageKey) || '{}');
  } catch (unreadable) {
    kept = {};
  }
  for (const [name, text] of Object.entries(kept)) {
    files.set(name, latin1Bytes(text));
    ownFiles.add(name);
  }
}

function forgetFiles() {
  localStorage.removeItem(storageKey);
  for (const name of ownFiles) {
    if (name in kernoExamples) addFile(name, latin1Bytes(kernoExamples[name]), false);
    else files.delete(name);
  }
  ownFiles.clear();
  showFiles();
  fileNote.textContent = 'Your files are forgotten: only the examples are left.';
}

function addFile(name, bytes, own = true) {
  files.set(name, bytes);
  if (worker) worker.postMessage({ type: 'file', name, bytes });
  if (own) {
    ownFiles.add(name);
    keepFiles();
  }
  showFiles();
}

// The program reads a file name up to the first space, so a picked name with
// spaces (such as a browser's "trained (1).wts" for a second download) could
// never be typed: it is listed with each run of spaces made one "_".
async function addPickedFiles(list) {
  const renamed = [];
  for (const file of list) {
    const name = file.name.replace(/\s+/g, '_');
    if (name !== file.name) renamed.push(`"${file.name}" is listed as ${name}`);
    addFile(name, new Uint8Array(await file.arrayBuffer()));
  }
  fileNote.textContent = renamed.length === 0 ? ''
    : renamed.join(', ') + ': the program reads a file name up to the first space.';
}

for (const [name, text] of Object.entries(kernoExamples)) files.set(name, latin1Bytes(text));
restoreFiles();
showFiles();
forgetButton.addEventListener('click', forgetFiles);

document.getElementById('file-picker').addEventListener('change', async (event) => {
  await addPickedFiles(event.target.files);
  event.target.value = ''; // so that picking the same file again, changed, reads it again
});
const dropZone = document.getElementById('drop-zone');
dropZone.addEventListener('dragover', (event) => { event.preventDefault(); dropZone.classList.add('over'); });
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
dropZone.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('over');
  addPickedFiles(event.dataTransfer.files);
});

// A saved file goes into the table (a later run may read it), is downloaded
// at once, and keeps a link for downloading it again.
function fileSaved(name, bytes) {
  addFile(name, bytes);
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name.replace(/^.*[\\/]/, '');
  link.textContent = link.download;
  const none = savedList.querySelector('.none');
  if (none) none.remove();
  const item = document.createElement('li');
  item.append(link);
  savedList.append(item);
  link.click();
}

// ---- the console ----

// Typed text the program has not read yet stays last on the console, marked
// as waiting; each part moves into place as the program reads it (an 'echo'
// from the worker), so that an answer shows after the prompt that reads it.
const waitingTyped = document.createElement('span');
waitingTyped.className = 'typed waiting';
waitingTyped.title = 'typed, not read by the program yet';
let inputEnded = false;

// The program's references to the tutorial and to the manual's chapter on
// networks that do not learn become links that open them beside the console.
const documentReferences = [
  { words: 'kerno12s.doc', doc: 'tutorial', anchor: null },
  { words: 'refer to the manual', doc: 'manual', anchor: 'manual-7-when-a-network-does-not-learn' },
];

function withLinks(span, text) {
  const found = documentReferences.find((r) => text.includes(r.words));
  if (found === undefined) {
    span.textContent = text;
    return;
  }
  const at = text.indexOf(found.words);
  const link = document.createElement('a');
  link.href = '#' + (found.anchor || found.doc + '-doc');
  link.className = 'doc-link';
  link.dataset.doc = found.doc;
  if (found.anchor) link.dataset.anchor = found.anchor;
  link.textContent = found.words;
  span.append(text.slice(0, at), link, text.slice(at + found.words.length));
}

// The console follows new text only while it is scrolled to the end, so that
// a class can read back the start while the network trains.
function appendConsole(text, kind) {
  const following = consolePane.scrollHeight - consolePane.scrollTop - consolePane.clientHeight < 8;
  const last = waitingTyped.previousSibling;
  if (kind === 'typed' && last !== null && last.className === kind) {
    last.textContent += text;
  } else {
    const span = document.createElement('span');
    span.className = kind;
    if (kind === 'out') withLinks(span, text);
    else span.textContent = text;
    consolePane.insertBefore(span, waitingTyped);
  }
  if (following) consolePane.scrollTop = consolePane.scrollHeight;
}

function typedWasRead(text) {
  if (text === '') return; // part of a character
  appendConsole(text, 'typed');
  waitingTyped.textContent = waitingTyped.textContent.slice(text.length);
}

answerForm.addEventListener('submit', (event) => {
  event.preventDefault();
  if (!worker || inputEnded) return;
  const text = answer.value + '\n';
  waitingTyped.textContent += text;
  consolePane.scrollTop = consolePane.scrollHeight;
  worker.postMessage({ type: 'input', text });
  answer.value = '';
});
document.getElementById('end-input').addEventListener('click', endInput);
answer.addEventListener('keydown', (event) => {
  if (event.ctrlKey && (event.key === 'd' || event.key === 'D')) {
    event.preventDefault();
    endInput();
  }
});
// After the end of the input nothing more is typed in this run.
function endInput() {
  if (!worker || inputEnded) return;
  inputEnded = true;
  waitingTyped.textContent += '^D\n';
  worker.postMessage({ type: 'end-input' });
}

// ---- the tutorial and the manual, beside the console ----

const docsSection = document.getElementById('docs-section');
const docsPane = document.getElementById('docs-pane');

function openDocument(doc, anchor) {
  docsSection.hidden = false;
  document.querySelector('main').classList.add('reading');
  for (const name of ['tutorial', 'manual']) {
    document.getElementById(name + '-doc').hidden = name !== doc;
    document.getElementById('show-' + name).setAttribute('aria-pressed', String(name === doc));
  }
  const target = anchor ? document.getElementById(anchor) : null;
  docsPane.scrollTop = target ? target.offsetTop : 0;
  hintScrolling();
  docsSection.scrollIntoView({ block: 'nearest' });
  docsPane.focus({ preventScroll: true });
}

document.addEventListener('click', (event) => {
  const link = event.target.closest('a.doc-link');
  if (link !== null) {
    event.preventDefault();
    openDocument(link.dataset.doc, link.dataset.anchor);
    return;
  }
  // The manual's own contents links move within the pane.
  const inner = event.target.closest('#docs-pane a[href^="#"]');
  if (inner !== null) {
    const target = document.getElementById(inner.getAttribute('href').slice(1));
    if (target !== null) {
      event.preventDefault();
      docsPane.scrollTop = target.offsetTop;
    }
  }
});
document.getElementById('show-tutorial').addEventListener('click', () => openDocument('tutorial'));
document.getElementById('show-manual').addEventListener('click', () => openDocument('manual'));
document.getElementById('close-docs').addEventListener('click', () => {
  docsSection.hidden = true;
  document.querySelector('main').classList.remove('reading');
  answer.focus();
});

// ---- what the lab (lab.js) hears of the page ----
// The lab follows each run: told when a run's worker starts, handed the run's
// lab messages, and asked for its tool runs' curves, which the learning curve
// draws over the program's. Until lab.js is loaded, nothing.
let labHooks = { runStarted: () => {}, message: () => {}, curves: () => [] };

// ---- the learning curve: every cycle's error, from the training loop ----
// The worker sends the cycles in batches; the curve is redrawn at most every
// 100 ms, from at most two points per pixel column, so that a 10,000-cycle
// run costs the page little. Earlier runs of the same network stay drawn,
// fainter, until cleared.

const stoppingError = 0.2;      // the program's stopping error (a float near 0.2)
const earliestKept = 4;         // earlier runs kept per network
let run = null;                 // this run's curve: { network, cycles: [], errors: [] }
let earlierRuns = [];           // earlier runs' curves, oldest first
let pointed = null;             // the index of the cycle under the pointer, or null
let drawPending = false;
let drawnAt = 0;

function newCurve() {
  if (run !== null && run.cycles.length > 0) {
    earlierRuns.push(run);
    const same = earlierRuns.filter((r) => r.network === run.network);
    if (same.length > earliestKept) earlierRuns.splice(earlierRuns.indexOf(same[0]), 1);
  }
  run = { network: null, cycles: [], errors: [] };
  pointed = null;
  drawCurve();
}

function cyclesArrived(cycles, errors) {
  for (let k = 0; k < cycles.length; ++k) {
    run.cycles.push(cycles[k]);
    run.errors.push(errors[k]);
  }
  scheduleCurve();
}

function scheduleCurve() {
  if (drawPending) return;
  drawPending = true;
  setTimeout(() => {
    drawPending = false;
    drawnAt = performance.now();
    drawCurve();
  }, Math.max(0, 100 - (performance.now() - drawnAt)));
}

const svgNamespace = 'http://www.w3.org/2000/svg';
function svgElement(name, attributes, text) {
  const element = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

// An error as the program prints it, and exactly (nine digits tell every float apart).
function errorText(error) {
  return `${error.toFixed(6)} (exactly ${error.toPrecision(9)})`;
}

// Up to two points a pixel column (the lowest and the highest error in it),
// in cycle order: the drawn line looks the same as with every point.
function thinned(curve, x, y, value) {
  const points = [];
  let column = null, low = 0, high = 0;
  const flush = () => {
    if (column === null) return;
    points.push(`${column},${y(value(curve.errors[low])).toFixed(1)}`);
    if (high !== low) points.push(`${column},${y(value(curve.errors[high])).toFixed(1)}`);
  };
  for (let k = 0; k < curve.cycles.length; ++k) {
    const at = x(curve.cycles[k]).toFixed(0);
    if (at !== column) {
      flush();
      column = at;
      low = high = k;
    } else {
      if (curve.errors[k] < curve.errors[low]) low = k;
      if (curve.errors[k] > curve.errors[high]) high = k;
    }
  }
  flush();
  return points.join(' ');
}

// The tool runs' colours, each at least 4.5:1 on white.
const toolRunColours = ['#7b2d8e', '#0f6b5e', '#8a4b00', '#a3154a'];
const curveGeometry = { width: 480, height: 280, left: 62, right: 34, top: 14, bottom: 40 };
let curveScale = null; // the last drawing's x and y, for the pointer

function decadeLabel(power) {
  return power >= -4 && power <= 4 ? String(Number(`1e${power}`)) : `1e${power}`;
}

function drawCurve() {
  const { width, height, left, right, top, bottom } = curveGeometry;
  const shown = earlierRuns.filter((r) => run !== null && r.network === run.network);
  const curves = run !== null && run.cycles.length > 0 ? [...shown, run] : shown;
  // The lab's tool runs from this network's start: { label, cycles, errors }.
  const toolRuns = run === null || run.network === null ? [] : labHooks.curves(run.network);
  const count = run === null ? 0 : run.cycles.length;
  const svg = svgElement('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img', tabindex: 0,
    'data-points': count, 'data-earlier': shown.length, 'data-tool-runs': toolRuns.length,
    'aria-label': `learning curve, ${count} cycles` +
      (count > 0 ? `, last error ${run.errors[count - 1].toFixed(6)}` : '') +
      (shown.length > 0 ? `, with ${shown.length} earlier runs` : '') +
      (toolRuns.length > 0 ? `, with ${toolRuns.length} tool runs (${toolRuns.map((r) => r.label).join('; ')})` : '') +
      '. Arrow keys move along the cycles.' });
  svg.append(svgElement('rect', { width, height, fill: 'white' }));
  curveScale = null;
  if (curves.length === 0 && toolRuns.length === 0) {
    svg.append(svgElement('text', { x: width / 2, y: height / 2, 'text-anchor': 'middle' },
      'Drawn as training runs: the error of every cycle.'));
    curveBox.replaceChildren(svg);
    readout.textContent = '';
    return;
  }
  const useLog = logAxis.checked;
  // An error of 0 has no logarithm: it sits on the axis floor.
  const floor = 1e-6;
  const value = (e) => (useLog ? Math.log10(Math.max(e, floor)) : e);
  let lastCycle = 1, least = Infinity, most = -Infinity;
  for (const curve of [...curves, ...toolRuns]) {
    lastCycle = Math.max(lastCycle, curve.cycles[curve.cycles.length - 1]);
    for (const e of curve.errors) {
      least = Math.min(least, value(e));
      most = Math.max(most, value(e));
    }
  }
  // The stopping error is always on the scale.
  least = Math.min(least, value(stoppingError));
  most = Math.max(most, value(stoppingError));
  const low = useLog ? Math.floor(least) : 0;
  let high = useLog ? Math.ceil(most) : most;
  if (high <= low) high = low + 1;
  const x = (cycle) => left + (width - left - right) * cycle / lastCycle;
  const y = (v) => top + (height - top - bottom) * (1 - (v - low) / (high - low));
  curveScale = { x, y, value, lastCycle };
  svg.append(svgElement('line', { x1: left, y1: top, x2: left, y2: height - bottom, stroke: '#111' }));
  svg.append(svgElement('line', { x1: left, y1: height - bottom, x2: width - right, y2: height - bottom, stroke: '#111' }));
  const ticks = svgElement('g', { class: 'ticks' });
  if (useLog) {
    // A labelled tick at every decade, small ones at 2 to 9 times it.
    for (let power = low; power <= high; ++power) {
      ticks.append(svgElement('line', { class: 'decade', x1: left - 5, y1: y(power), x2: left, y2: y(power), stroke: '#111' }));
      ticks.append(svgElement('text', { x: left - 7, y: y(power) + 4, 'text-anchor': 'end' }, decadeLabel(power)));
      for (let m = 2; m <= 9 && power < high; ++m) {
        const at = y(power + Math.log10(m));
        ticks.append(svgElement('line', { x1: left - 3, y1: at, x2: left, y2: at, stroke: '#111' }));
      }
    }
  } else {
    for (const fraction of [0, 0.25, 0.5, 0.75, 1]) {
      const v = low + (high - low) * fraction;
      ticks.append(svgElement('line', { x1: left - 5, y1: y(v), x2: left, y2: y(v), stroke: '#111' }));
      ticks.append(svgElement('text', { x: left - 7, y: y(v) + 4, 'text-anchor': 'end' }, v.toPrecision(3)));
    }
  }
  for (const fraction of [0, 0.5, 1]) {
    const cycle = Math.round(lastCycle * fraction);
    ticks.append(svgElement('text', { x: x(cycle), y: height - bottom + 16, 'text-anchor': 'middle' }, String(cycle)));
  }
  svg.append(ticks);
  svg.append(svgElement('text', { x: (left + width - right) / 2, y: height - 6, 'text-anchor': 'middle' }, 'learning cycles'));
  svg.append(svgElement('text', { x: 14, y: (top + height - bottom) / 2, 'text-anchor': 'middle',
    transform: `rotate(-90 14 ${(top + height - bottom) / 2})` }, useLog ? 'error (log)' : 'error'));
  // Training stops below the stopping error.
  const stopAt = y(value(stoppingError));
  svg.append(svgElement('line', { class: 'stopping', x1: left, y1: stopAt, x2: width - right, y2: stopAt,
    stroke: '#b45309', 'stroke-dasharray': '6 4' }));
  svg.append(svgElement('text', { x: width - right, y: stopAt - 4, 'text-anchor': 'end', class: 'stopping-label' },
    'stops below 0.2'));
  for (const curve of curves) {
    const earlier = curve !== run;
    svg.append(svgElement('polyline', { class: earlier ? 'earlier' : 'current', points: thinned(curve, x, y, value),
      fill: 'none', stroke: earlier ? '#8fa9c4' : '#0a4a8a', 'stroke-width': earlier ? 1.5 : 2 }));
  }
  // Each tool run in a colour of its own, labelled with its rate and momentum
  // at its last point.
  toolRuns.forEach((curve, k) => {
    const colour = toolRunColours[k % toolRunColours.length];
    const end = curve.cycles.length - 1;
    svg.append(svgElement('polyline', { class: 'tool-run', points: thinned(curve, x, y, value), fill: 'none',
      stroke: colour, 'stroke-width': 2, 'stroke-dasharray': '8 3' }));
    svg.append(svgElement('text', { class: `tool-run-label tool-run-${k % toolRunColours.length}`, x: Math.min(x(curve.cycles[end]), width - right),
      y: y(value(curve.errors[end])) - 6 - 14 * k, 'text-anchor': 'end', fill: colour }, curve.short));
  });
  // A dot a cycle while they are few enough to tell apart.
  if (count > 0 && count <= 200) {
    const dots = svgElement('g', { class: 'dots' });
    for (let k = 0; k < count; ++k) {
      dots.append(svgElement('circle', { class: 'point', cx: x(run.cycles[k]).toFixed(1),
        cy: y(value(run.errors[k])).toFixed(1), r: 2, fill: '#0a4a8a' }));
    }
    svg.append(dots);
  }
  if (pointed !== null && count > 0) {
    const k = Math.min(pointed, count - 1);
    const cx = x(run.cycles[k]), cy = y(value(run.errors[k]));
    svg.append(svgElement('line', { x1: cx, y1: top, x2: cx, y2: height - bottom, stroke: '#555', 'stroke-dasharray': '2 3' }));
    svg.append(svgElement('circle', { class: 'marker', cx, cy, r: 4.5, fill: 'none', stroke: '#c2410c', 'stroke-width': 2 }));
    readout.textContent = `cycle ${run.cycles[k]}: error ${errorText(run.errors[k])}`;
  } else {
    readout.textContent = count > 0 ? `${count} cycles; last error ${errorText(run.errors[count - 1])}` : '';
  }
  curveBox.replaceChildren(svg);
  svg.addEventListener('pointermove', pointAt);
  svg.addEventListener('pointerdown', pointAt);
  svg.addEventListener('keydown', stepPointer);
}

// The cycle nearest the pointer (or the finger) shows its exact error.
function pointAt(event) {
  if (curveScale === null || run.cycles.length === 0) return;
  const svg = event.currentTarget;
  const box = svg.getBoundingClientRect();
  const at = (event.clientX - box.left) * curveGeometry.width / box.width;
  const { left, right, width } = curveGeometry;
  const cycle = Math.round((at - left) / (width - left - right) * curveScale.lastCycle);
  pointed = Math.max(0, Math.min(run.cycles.length - 1, cycle - run.cycles[0]));
  drawCurve();
  if (event.type === 'pointerdown') curveBox.querySelector('svg').focus();
}

// Arrow keys step a cycle (with Shift, a hundred); Home and End go to the ends.
function stepPointer(event) {
  if (run === null || run.cycles.length === 0) return;
  const last = run.cycles.length - 1;
  const from = pointed === null ? last : Math.min(pointed, last);
  const step = event.shiftKey ? 100 : 1;
  const moves = { ArrowLeft: from - step, ArrowRight: from + step, Home: 0, End: last };
  if (!(event.key in moves)) return;
  event.preventDefault();
  pointed = Math.max(0, Math.min(last, moves[event.key]));
  drawCurve();
  curveBox.querySelector('svg').focus();
}

logAxis.addEventListener('change', drawCurve);
document.getElementById('clear-curves').addEventListener('click', () => {
  earlierRuns = [];
  drawCurve();
});

// ---- the run ----

let worker = null;
let engineUrl = null; // the engine's script for this run's worker, released with it

// Ends this run's worker and releases its script; later messages are dropped.
function endWorker() {
  if (worker === null) return;
  worker.onmessage = null;
  worker.terminate();
  worker = null;
  URL.revokeObjectURL(engineUrl);
  engineUrl = null;
  stopButton.disabled = true;
}

function startRun() {
  endWorker();
  waitingTyped.textContent = '';
  consolePane.replaceChildren(waitingTyped);
  inputEnded = false;
  newCurve();
  pictureBox.replaceChildren();
  pictureStep = -1;
  hintScrolling();
  runStatus.textContent = 'running';
  engineUrl = URL.createObjectURL(new Blob([kernoEngineSource], { type: 'text/javascript' }));
  worker = new Worker(engineUrl);
  stopButton.disabled = false;
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'output') {
      appendConsole(message.text, 'out');
    } else if (message.type === 'echo') {
      typedWasRead(message.text);
    } else if (message.type === 'cycles') {
      cyclesArrived(message.cycles, message.errors);
    } else if (message.type === 'opened') {
      if (run.network === null) {
        run.network = message.name;
        drawCurve();
      }
    } else if (message.type === 'saved') {
      fileSaved(message.name, message.bytes);
    } else if (message.type === 'picture') {
      pictureBox.innerHTML = message.svg.replace(/^<\?xml[^>]*>\s*/, '');
      const svg = pictureBox.querySelector('svg');
      svg.setAttribute('role', 'img');
      svg.setAttribute('aria-label', 'the weights and activations of the network');
      hintScrolling();
    } else if (message.type === 'ended') {
      runStatus.textContent = message.status === 0 ? 'The run ended normally.'
        : `The run ended with an error (exit status ${message.status}).`;
      runOver();
    } else if (message.type === 'failed') {
      runStatus.textContent = 'The engine failed to start: ' + message.text;
    } else if (message.type.startsWith('lab-')) {
      labHooks.message(message);
    }
  };
  const args = document.getElementById('beginner').checked ? ['beginner'] : [];
  worker.postMessage({ type: 'start', files: [...files], arguments: args });
  labHooks.runStarted();
  answer.focus();
}

function runOver() {
  endWorker();
  scheduleCurve();
  waitingTyped.textContent = ''; // never read: the run is over
  document.getElementById('restart').focus();
}

// Stop (or Control-C in the answer field) ends the run as ^C ends the console
// program: at once, wherever it is, with nothing saved and no closing line.
function stopRun() {
  if (worker === null) return;
  appendConsole('^C\n', 'typed');
  appendConsole('The run was stopped.\n', 'note');
  runStatus.textContent = 'The run was stopped.';
  runOver();
}

// ---- phone and touch ----

// On a phone the files are folded, so that the console, the answer and the
// curve come first; wider, they are open.
const narrow = window.matchMedia('(max-width: 820px)');
const filesDetails = document.getElementById('files-details');
function foldFiles() { filesDetails.open = !narrow.matches; }
narrow.addEventListener('change', foldFiles);
foldFiles();

// A picture wider than its box scrolls sideways, and says so: the network's
// picture, and the manual's.
const scrollers = [[pictureBox, document.getElementById('picture-hint')]];
for (const box of document.querySelectorAll('.picture-scroller')) {
  const hint = document.createElement('p');
  hint.className = 'scroll-hint';
  hint.textContent = 'The picture is wider than its box: scroll it sideways.';
  box.before(hint);
  scrollers.push([box, hint]);
}
function hintScrolling() {
  for (const [box, hint] of scrollers) hint.hidden = box.scrollWidth <= box.clientWidth + 1;
}
window.addEventListener('resize', hintScrolling);

// What the picture shows on hover (each square's title) is shown on a tap
// or a click too, and under the pointer, in the line below it.
function showPictureValue(event) {
  const shape = event.target.closest('#picture svg *');
  const title = shape && [...shape.children].find((c) => c.tagName === 'title');
  if (title) document.getElementById('picture-readout').textContent = title.textContent;
}
pictureBox.addEventListener('pointerover', showPictureValue);
pictureBox.addEventListener('click', showPictureValue);

// From the keyboard: with the picture focused, the arrow keys step through
// its squares and cells in drawing order, each marked and its value shown.
let pictureStep = -1;
pictureBox.addEventListener('keydown', (event) => {
  const shapes = [...pictureBox.querySelectorAll('svg *')].filter((e) => e.querySelector(':scope > title'));
  const moves = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  if (shapes.length === 0 || !(event.key in moves)) return;
  event.preventDefault();
  if (shapes[pictureStep]) shapes[pictureStep].classList.remove('stepped');
  pictureStep = Math.max(0, Math.min(shapes.length - 1, pictureStep + moves[event.key]));
  shapes[pictureStep].classList.add('stepped');
  document.getElementById('picture-readout').textContent = shapes[pictureStep].querySelector(':scope > title').textContent;
});

document.getElementById('restart').addEventListener('click', startRun);
stopButton.addEventListener('click', stopRun);
answer.addEventListener('keydown', (event) => {
  // Control-C copies a selection, as in any field; with none it stops the run.
  if (event.ctrlKey && (event.key === 'c' || event.key === 'C') && answer.selectionStart === answer.selectionEnd) {
    event.preventDefault();
    stopRun();
  }
});
// Beginner mode changes what the program says from its first prompt on.
document.getElementById('beginner').addEventListener('change', startRun);
startRun();
