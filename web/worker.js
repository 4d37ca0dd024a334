// The worker around the engine (appended to the emscripten output, which
// defines createKerno): the host object the browser platform calls, fed by
// the page's messages. One worker runs one run of the program.
'use strict';

let files = new Map();        // name -> Uint8Array: the page's file table
const typed = [];             // bytes typed and not yet read
let inputEnded = false;       // the student ended the input (Control-D)
let waitingForInput = null;   // resolves a read that waits for typing
const decoder = new TextDecoder('utf-8');
const encoder = new TextEncoder();

const echoDecoder = new TextDecoder('utf-8');
let endShown = false;         // the end of the input was shown on the console

// A typed byte is shown on the console when the program reads it, so that an
// answer typed ahead (during training, or before the banner) appears after
// the prompt that reads it, as if typed there.
function wakeReader() {
  if (waitingForInput !== null && (typed.length > 0 || inputEnded)) {
    const resolve = waitingForInput;
    waitingForInput = null;
    if (typed.length > 0) {
      const byte = typed.shift();
      postMessage({ type: 'echo', text: echoDecoder.decode(Uint8Array.of(byte), { stream: true }) });
      resolve(byte);
    } else {
      if (!endShown) postMessage({ type: 'echo', text: '^D\n' });
      endShown = true;
      resolve(-1);
    }
  }
}

const kernoHost = {
  output(bytes) {
    postMessage({ type: 'output', text: decoder.decode(bytes, { stream: true }) });
  },
  readByte() {
    return new Promise((resolve) => {
      waitingForInput = resolve;
      wakeReader();
    });
  },
  file(name) {
    return files.has(name) ? files.get(name) : null;
  },
  saved(name, bytes) {
    files.set(name, bytes);
    postMessage({ type: 'saved', name, bytes });
  },
  picture(svg) {
    postMessage({ type: 'picture', svg });
  },
  ended(status) {
    postMessage({ type: 'ended', status });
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

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'start') {
    files = new Map(message.files);
    createKerno({ kernoHost, arguments: message.arguments }).catch((reason) => {
      if (!isExit(reason)) postMessage({ type: 'failed', text: String(reason) });
    });
  } else if (message.type === 'file') {
    files.set(message.name, message.bytes);
  } else if (message.type === 'input') {
    typed.push(...encoder.encode(message.text));
    wakeReader();
  } else if (message.type === 'end-input') {
    inputEnded = true;
    wakeReader();
  }
};
