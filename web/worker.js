// The worker around the engine (appended to the emscripten output, which
// defines createKerno): the host object the browser platform calls, fed by
// the page's messages. One worker runs one run of the program, or is the
// page's definition checker (the same module, its main never run).
'use strict';

let files = new Map();        // name -> Uint8Array: the page's file table
const typed = [];             // chunks of typed bytes not yet read, oldest first
let typedOffset = 0;          // bytes of typed[0] already read
let inputEnded = false;       // the student ended the input (Control-D)
let waitingForInput = null;   // resolves a read that waits for typing
const decoder = new TextDecoder('utf-8');
const encoder = new TextEncoder();

// A typed byte is shown on the console when the program reads it, so that an
// answer typed ahead (during training, or before the banner) appears after
// the prompt that reads it, as if typed there. The bytes read are gathered
// and shown in one message before anything else the program does is told to
// the page: a long answer pasted at once costs one message, not one a byte.
const echoDecoder = new TextDecoder('utf-8');
let echoed = [];              // chunks of read bytes not yet shown
let endShown = false;         // the end of the input was shown on the console

function showEcho() {
  if (echoed.length === 0) return;
  const text = echoed.map((chunk) => echoDecoder.decode(chunk, { stream: true })).join('');
  echoed = [];
  if (text !== '') postMessage({ type: 'echo', text });
}

// The next typed byte, or -2 when none waits.
function takeTyped() {
  while (typed.length > 0 && typedOffset === typed[0].length) {
    typed.shift();
    typedOffset = 0;
  }
  if (typed.length === 0) return -2;
  const byte = typed[0][typedOffset];
  echoed.push(typed[0].subarray(typedOffset, typedOffset + 1));
  typedOffset += 1;
  return byte;
}

function wakeReader() {
  if (waitingForInput === null) return;
  const byte = takeTyped();
  if (byte < 0 && !inputEnded) return;
  const resolve = waitingForInput;
  waitingForInput = null;
  if (byte >= 0) {
    showEcho();
    resolve(byte);
  } else {
    if (!endShown) postMessage({ type: 'echo', text: '^D\n' });
    endShown = true;
    resolve(-1);
  }
}

// The learning curve's points: every cycle, sent in batches at most every
// 50 ms (and at once when training completes or anything is printed), so that
// a 10,000-cycle run costs the page a few dozen messages.
let cycles = [];
let errors = [];
let cyclesSentAt = 0;
function sendCycles() {
  if (cycles.length === 0) return;
  postMessage({ type: 'cycles', cycles, errors });
  cycles = [];
  errors = [];
  cyclesSentAt = performance.now();
}

// Anything the program shows goes after what it read and what it computed.
function beforeOutput() {
  showEcho();
  sendCycles();
}

let nameToCheck = '';
let openedShown = false;

const kernoHost = {
  output(bytes) {
    beforeOutput();
    postMessage({ type: 'output', text: decoder.decode(bytes, { stream: true }) });
  },
  takeByte() {
    return takeTyped();
  },
  readByte() {
    beforeOutput();
    return new Promise((resolve) => {
      waitingForInput = resolve;
      wakeReader();
    });
  },
  file(name) {
    if (!files.has(name)) return null;
    // The first file read names the network, for the curve.
    if (!openedShown) postMessage({ type: 'opened', name });
    openedShown = true;
    return files.get(name);
  },
  saved(name, bytes) {
    files.set(name, bytes);
    beforeOutput();
    postMessage({ type: 'saved', name, bytes });
  },
  picture(svg) {
    beforeOutput();
    postMessage({ type: 'picture', svg });
  },
  ended(status) {
    beforeOutput();
    postMessage({ type: 'ended', status });
  },
  cycle(cycle, error, completed) {
    cycles.push(cycle);
    errors.push(error);
    if (completed || performance.now() - cyclesSentAt > 50) sendCycles();
  },
  checkName() {
    return nameToCheck;
  },
  checked(text) {
    postMessage({ type: 'checked', name: nameToCheck, text });
  },
  now() {
    return Math.floor(Date.now() / 1000);
  },
};

// The program's exit unwinds the engine with an ExitStatus; that is its end,
// not an error.
function isExit(reason) {
  return reason && reason.name === 'ExitStatus';
}
self.addEventListener('error', (event) => { if (isExit(event.error)) event.preventDefault(); });
self.addEventListener('unhandledrejection', (event) => {
  if (isExit(event.reason)) event.preventDefault();
});

// The checker: its module is made once; each request checks one file alone
// in the table, the latest request only.
let checker = null;
let checkWaiting = null;
let checkerStarting = false;
function runCheck() {
  if (checker === null || checkWaiting === null) return;
  const { name, bytes } = checkWaiting;
  checkWaiting = null;
  files = new Map([[name, bytes]]);
  nameToCheck = name;
  checker._kerno_check_definition();
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'start') {
    files = new Map(message.files);
    createKerno({ kernoHost, arguments: message.arguments }).catch((reason) => {
      if (!isExit(reason)) postMessage({ type: 'failed', text: String(reason) });
    });
  } else if (message.type === 'check') {
    checkWaiting = message;
    if (checker === null && !checkerStarting) {
      checkerStarting = true;
      createKerno({ kernoHost, noInitialRun: true }).then((module) => {
        checker = module;
        runCheck();
      }, (reason) => postMessage({ type: 'failed', text: String(reason) }));
    }
    runCheck();
  } else if (message.type === 'file') {
    files.set(message.name, message.bytes);
  } else if (message.type === 'input') {
    typed.push(encoder.encode(message.text));
    wakeReader();
  } else if (message.type === 'end-input') {
    inputEnded = true;
    wakeReader();
  }
};
