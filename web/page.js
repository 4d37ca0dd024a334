// The page: starts the engine in a worker, shows its console text and sends
// the typed answers, keeps the file table, offers saved files for download,
// draws the learning curve from the progress lines the program prints, and
// shows the picture the engine draws at the end of a run.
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

// ---- the file table: bundled examples, then the student's own files ----

const files = new Map(); // name -> Uint8Array

function latin1Bytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
  return bytes;
}

function showFiles() {
  fileList.replaceChildren();
  for (const name of [...files.keys()].sort()) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    button.title = 'Type ' + name + ' as the answer';
    button.addEventListener('click', () => { answer.value = name; answer.focus(); });
    item.append(button);
    fileList.append(item);
  }
}

function addFile(name, bytes) {
  files.set(name, bytes);
  if (worker) worker.postMessage({ type: 'file', name, bytes });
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
showFiles();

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
  files.set(name, bytes);
  showFiles();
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
    span.textContent = text;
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

// ---- the learning curve, from the lines the program prints ----
// "Number of Cycles = N Error = E" every 100 cycles, then at the end
// "Training completed at N cycles." and "Least squared error = E.": the
// curve's points are exactly the numbers on the console.

let curvePoints = [];
let lineSoFar = '';
let completedAt = null;

function readProgressLines(text) {
  const lines = (lineSoFar + text).split('\n');
  lineSoFar = lines.pop();
  let added = false;
  for (const line of lines) {
    let match = /^Number of Cycles = (\d+) Error = ([0-9.]+)$/.exec(line);
    if (match) {
      curvePoints.push([Number(match[1]), Number(match[2])]);
      added = true;
    } else if ((match = /^Training completed at (\d+) cycles\.$/.exec(line))) {
      completedAt = Number(match[1]);
    } else if ((match = /^Least squared error = ([0-9.]+)\.$/.exec(line)) && completedAt !== null) {
      curvePoints.push([completedAt, Number(match[1])]);
      added = true;
    }
  }
  if (added) drawCurve();
}

const svgNamespace = 'http://www.w3.org/2000/svg';
function svgElement(name, attributes, text) {
  const element = document.createElementNS(svgNamespace, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

function drawCurve() {
  const width = 480, height = 280, left = 62, right = 34, top = 14, bottom = 40;
  const svg = svgElement('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img',
    'aria-label': `learning curve, ${curvePoints.length} points` });
  svg.append(svgElement('rect', { width, height, fill: 'white' }));
  if (curvePoints.length === 0) {
    svg.append(svgElement('text', { x: width / 2, y: height / 2, 'text-anchor': 'middle' },
      'Drawn as training runs: the error every 100 cycles.'));
    curveBox.replaceChildren(svg);
    return;
  }
  const useLog = logAxis.checked;
  // An error printed as 0.000000 has no logarithm: it sits on the axis floor.
  const floor = 1e-6;
  const value = (e) => (useLog ? Math.log10(Math.max(e, floor)) : e);
  const lastCycle = Math.max(...curvePoints.map((p) => p[0]));
  const errors = curvePoints.map((p) => value(p[1]));
  let low = useLog ? Math.floor(Math.min(...errors)) : 0;
  let high = useLog ? Math.ceil(Math.max(...errors)) : Math.max(...errors);
  if (high <= low) high = low + 1;
  const x = (cycle) => left + (width - left - right) * cycle / lastCycle;
  const y = (v) => top + (height - top - bottom) * (1 - (v - low) / (high - low));
  // Axes, with a tick at each end and the middle.
  svg.append(svgElement('line', { x1: left, y1: top, x2: left, y2: height - bottom, stroke: '#111' }));
  svg.append(svgElement('line', { x1: left, y1: height - bottom, x2: width - right, y2: height - bottom, stroke: '#111' }));
  for (const fraction of [0, 0.5, 1]) {
    const v = low + (high - low) * fraction;
    const label = useLog ? (Number.isInteger(v) ? '1e' + v : '') : v.toPrecision(3);
    svg.append(svgElement('text', { x: left - 6, y: y(v) + 4, 'text-anchor': 'end' }, label));
    const cycle = Math.round(lastCycle * fraction);
    svg.append(svgElement('text', { x: x(cycle), y: height - bottom + 16, 'text-anchor': 'middle' }, String(cycle)));
  }
  svg.append(svgElement('text', { x: (left + width - right) / 2, y: height - 6, 'text-anchor': 'middle' }, 'learning cycles'));
  svg.append(svgElement('text', { x: 14, y: (top + height - bottom) / 2, 'text-anchor': 'middle',
    transform: `rotate(-90 14 ${(top + height - bottom) / 2})` }, useLog ? 'error (log)' : 'error'));
  const line = curvePoints.map((p) => `${x(p[0]).toFixed(1)},${y(value(p[1])).toFixed(1)}`).join(' ');
  svg.append(svgElement('polyline', { points: line, fill: 'none', stroke: '#0a4a8a', 'stroke-width': 2 }));
  for (const [cycle, error] of curvePoints) {
    const dot = svgElement('circle', { class: 'point', cx: x(cycle).toFixed(1), cy: y(value(error)).toFixed(1), r: 2.5, fill: '#0a4a8a' });
    dot.append(svgElement('title', {}, `cycle ${cycle}: error ${error.toFixed(6)}`));
    svg.append(dot);
  }
  curveBox.replaceChildren(svg);
}
logAxis.addEventListener('change', drawCurve);

// ---- the run ----

let worker = null;

function startRun() {
  if (worker) worker.terminate();
  waitingTyped.textContent = '';
  consolePane.replaceChildren(waitingTyped);
  inputEnded = false;
  curvePoints = [];
  lineSoFar = '';
  completedAt = null;
  drawCurve();
  pictureBox.replaceChildren();
  runStatus.textContent = 'running';
  const source = URL.createObjectURL(new Blob([kernoEngineSource], { type: 'text/javascript' }));
  worker = new Worker(source);
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'output') {
      appendConsole(message.text, 'out');
      readProgressLines(message.text);
    } else if (message.type === 'echo') {
      typedWasRead(message.text);
    } else if (message.type === 'saved') {
      fileSaved(message.name, message.bytes);
    } else if (message.type === 'picture') {
      pictureBox.innerHTML = message.svg.replace(/^<\?xml[^>]*>\s*/, '');
      const svg = pictureBox.querySelector('svg');
      svg.setAttribute('role', 'img');
      svg.setAttribute('aria-label', 'the weights and activations of the network');
    } else if (message.type === 'ended') {
      runStatus.textContent = message.status === 0 ? 'The run ended normally.'
        : `The run ended with an error (exit status ${message.status}).`;
      worker.terminate();
      worker = null;
      waitingTyped.textContent = ''; // never read: the run is over
      document.getElementById('restart').focus();
    } else if (message.type === 'failed') {
      runStatus.textContent = 'The engine failed to start: ' + message.text;
    }
  };
  const args = document.getElementById('beginner').checked ? ['beginner'] : [];
  worker.postMessage({ type: 'start', files: [...files], arguments: args });
  answer.focus();
}

document.getElementById('restart').addEventListener('click', startRun);
// Beginner mode changes what the program says from its first prompt on.
document.getElementById('beginner').addEventListener('change', startRun);
startRun();
