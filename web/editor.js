// The editor: a file of the page's table in a text field with line numbers,
// the DOS text rules shown where they matter (a Ctrl-Z ends the file, CR LF
// line ends), and the tool's own definition checker, run in a worker of its
// own on every pause in typing, with its findings beside their lines.
'use strict';

const editorName = document.getElementById('editor-name');
const editorText = document.getElementById('editor-text');
const editorGutter = document.getElementById('editor-gutter');
const editorMarks = document.getElementById('editor-marks');
const editorDos = document.getElementById('editor-dos');
const editorFindings = document.getElementById('editor-findings');
const editorStatus = document.getElementById('editor-status');

// A Ctrl-Z byte is invisible in a text field: it is shown as the symbol for
// it, and written back as the byte.
const controlZ = '\x1a';
const controlZShown = '\u241a';
let crlf = false;          // the file's lines end in CR LF, and are saved so
let openedBytes = null;    // what Revert goes back to

function bytesToEditor(bytes) {
  const text = latin1Text(bytes);
  crlf = /\r\n/.test(text);
  return text.replace(/\r\n/g, '\n').split(controlZ).join(controlZShown);
}

// Characters beyond Latin-1 have no byte in the program's files: "?".
function editorToBytes() {
  let text = editorText.value.split(controlZShown).join(controlZ);
  if (crlf) text = text.replace(/\n/g, '\r\n');
  return latin1Bytes(text.replace(/[^\x00-\xff]/g, '?'));
}

function openInEditor(name) {
  editorName.value = name;
  openedBytes = files.get(name);
  editorText.value = bytesToEditor(openedBytes);
  editorStatus.textContent = `${name} opened.`;
  editorChanged();
  document.getElementById('editor-section').scrollIntoView({ block: 'nearest' });
  editorText.focus();
  editorText.setSelectionRange(0, 0);
  editorText.scrollTop = 0;
}
fileChosen = openInEditor;

// The gutter's numbers and the findings' column follow the text's lines.
let findingsByLine = new Map();

function drawMargins() {
  const lines = editorText.value.split('\n');
  editorGutter.replaceChildren();
  editorMarks.replaceChildren();
  for (let k = 1; k <= lines.length; ++k) {
    const number = document.createElement('span');
    const mark = document.createElement('span');
    number.dataset.line = mark.dataset.line = k;
    number.textContent = String(k).padStart(3) + '\n';
    const found = findingsByLine.get(k);
    if (found) {
      number.className = mark.className = found.every((f) => f.startsWith('note: ')) ? 'note' : 'problem';
      mark.textContent = found.join(' | ');
      mark.title = found.join('\n');
    }
    mark.append('\n');
    editorGutter.append(number);
    editorMarks.append(mark);
  }
  syncScroll();
}

function syncScroll() {
  editorGutter.scrollTop = editorText.scrollTop;
  editorMarks.scrollTop = editorText.scrollTop;
}
editorText.addEventListener('scroll', syncScroll);

// Where the DOS text rules change what the program reads, say so.
function describeDos() {
  const notes = [];
  const text = editorText.value;
  const cut = text.indexOf(controlZShown);
  if (cut >= 0) {
    const line = text.slice(0, cut).split('\n').length;
    notes.push(`A Ctrl-Z (shown ${controlZShown}) on line ${line} ends the file: the program reads nothing after it.`);
  }
  notes.push(crlf ? 'Lines end in CR LF (DOS): kept so when saved; the program drops each CR as it reads.'
                  : 'Lines end in LF.');
  editorDos.textContent = notes.join(' ');
}

let checkTimer = null;
function editorChanged() {
  describeDos();
  drawMargins();
  clearTimeout(checkTimer);
  checkTimer = setTimeout(requestCheck, 250);
}
editorText.addEventListener('input', editorChanged);
editorName.addEventListener('input', () => { clearTimeout(checkTimer); checkTimer = setTimeout(requestCheck, 250); });

// ---- the checker ----

let checker = null;

function requestCheck() {
  const name = editorName.value.trim();
  if (!/\.net$/i.test(name)) {
    findingsByLine = new Map();
    editorFindings.replaceChildren(listItem('Only a definition file (.net) is checked.'));
    drawMargins();
    return;
  }
  if (checker === null) {
    const url = URL.createObjectURL(new Blob([kernoEngineSource], { type: 'text/javascript' }));
    checker = new Worker(url);
    // The checker lives as long as the page; its script is not needed once it runs.
    let released = false;
    checker.onmessage = (event) => {
      if (!released) {
        URL.revokeObjectURL(url);
        released = true;
      }
      if (event.data.type === 'checked') showFindings(event.data);
    };
  }
  checker.postMessage({ type: 'check', name, bytes: editorToBytes() });
}

function listItem(text, className) {
  const item = document.createElement('li');
  item.textContent = text;
  if (className) item.className = className;
  return item;
}

// The checker's lines are kernotool check's: "NAME: ..." for the file,
// "NAME:LINE:COLUMN: text" for a finding at a place.
function showFindings({ name, text }) {
  if (name !== editorName.value.trim()) return; // an answer about an earlier name
  findingsByLine = new Map();
  editorFindings.replaceChildren();
  for (const line of text.split('\n').filter((l) => l !== '')) {
    const place = line.startsWith(name + ':') ? /^(\d+):(\d+): (.*)$/.exec(line.slice(name.length + 1)) : null;
    if (place) {
      const k = Number(place[1]);
      if (!findingsByLine.has(k)) findingsByLine.set(k, []);
      findingsByLine.get(k).push(place[3]);
    }
    const item = listItem(line, place ? (place[3].startsWith('note: ') ? 'note' : 'problem') : '');
    if (place) {
      item.dataset.line = place[1];
      item.tabIndex = 0;
      item.title = 'Go to line ' + place[1];
      item.addEventListener('click', () => goToLine(Number(place[1]), Number(place[2])));
      item.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') goToLine(Number(place[1]), Number(place[2]));
      });
    }
    editorFindings.append(item);
  }
  if (text === '') editorFindings.append(listItem(`${name} could not be read.`));
  drawMargins();
}

function goToLine(line, column) {
  const lines = editorText.value.split('\n');
  let at = 0;
  for (let k = 1; k < line && k <= lines.length; ++k) at += lines[k - 1].length + 1;
  editorText.focus();
  editorText.setSelectionRange(at + column - 1, at + column - 1);
}

// ---- New, Save, Download, Revert ----

document.getElementById('editor-new').addEventListener('click', () => {
  let k = 1;
  while (files.has(`new${k}.net`)) ++k;
  editorName.value = `new${k}.net`;
  openedBytes = new Uint8Array(0);
  crlf = false;
  editorText.value = '';
  editorStatus.textContent = `A new file, ${editorName.value}: Save puts it in the file table.`;
  editorChanged();
  editorText.focus();
});

// The program reads a file name up to the first blank: a name is one word.
function nameToSave() {
  const name = editorName.value.trim().replace(/\s+/g, '_');
  editorName.value = name;
  if (name === '' || name.includes('/')) {
    editorStatus.textContent = 'A file name is needed, without a "/": the page\'s files form one folder.';
    return null;
  }
  return name;
}

document.getElementById('editor-save').addEventListener('click', () => {
  const name = nameToSave();
  if (name === null) return;
  openedBytes = editorToBytes();
  addFile(name, openedBytes);
  editorStatus.textContent = `${name} saved in the file table (and kept in this browser).`;
});

document.getElementById('editor-download').addEventListener('click', () => {
  const name = nameToSave();
  if (name === null) return;
  const url = URL.createObjectURL(new Blob([editorToBytes()], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
});

document.getElementById('editor-revert').addEventListener('click', () => {
  if (openedBytes === null) return;
  editorText.value = bytesToEditor(openedBytes);
  editorStatus.textContent = 'Back to the file as last opened or saved.';
  editorChanged();
});

document.getElementById('editor-use').addEventListener('click', () => {
  answer.value = editorName.value.trim();
  answer.focus();
});

drawMargins();
