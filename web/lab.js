// The lab, beside the console: the network of the current run drawn while it
// trains (the diagram and, for two varying inputs, the decision surface), one
// cycle stepped through for a chosen node or weight, and tool runs with
// another rate and momentum drawn over the program's curve. Every picture,
// number and curve comes from the tool's own code in the lab's worker
// (web/kerno_web_lab.cpp); this file only shows them and asks for them. The
// run's worker hands the lab a snapshot of the network at most every 200 ms
// while the lab is open, and always its last.
'use strict';

const labSection = document.getElementById('lab-section');
const labOpenButton = document.getElementById('open-lab');
const labStatus = document.getElementById('lab-status');
const labExampleChoice = document.getElementById('lab-example');
const labDiagram = document.getElementById('lab-diagram');
const labDiagramReadout = document.getElementById('lab-diagram-readout');
const labSurfacePart = document.getElementById('lab-surface-part');
const labSurface = document.getElementById('lab-surface');
const labNoSurface = document.getElementById('lab-no-surface');
const labTraceCycle = document.getElementById('lab-trace-cycle');
const labTraceCommand = document.getElementById('lab-trace-command');
const labTrace = document.getElementById('lab-trace');
const labToolForm = document.getElementById('lab-tool-form');
const labToolCommand = document.getElementById('lab-tool-command');
const labToolList = document.getElementById('lab-tool-runs');

const lab = {
  open: false,
  worker: null,     // the lab's own worker, made when the lab first opens
  ready: false,     // its module is made
  fits: false,      // the run's weights file holds exactly the network's weights
  start: null,      // the run's start: { definition: [name, bytes], weights, seed }
  startSent: null,  // the start the lab's worker holds
  snapshot: null,   // the latest snapshot of the run's network
  loaded: false,
  drawn: [],        // the cycles drawn for this run, in order (the page's test reads them)
  pictures: null,   // the latest pictures as the tool wrote them: { cycle, diagram, surface }
  chosen: null,     // what the step-through follows: { node } or { from, to }
  stepped: -1,      // the keyboard's place among the diagram's nodes and links
  traceAsked: null, // the step-through asked for last
  traced: null,     // the latest step-through: { request, text, why }
  toolRuns: [],     // { network, label, short, cycles, errors, completedAt }
  pendingToolRun: null,
  training: null,   // the run's training time: { cycles, ms, labOpen }
  openAllRun: true, // the lab was open through the whole of this run's training
};

// ---- opening and closing ----

function labOpen(open) {
  lab.open = open;
  labSection.hidden = !open;
  document.querySelector('main').classList.toggle('lab-open', open);
  labOpenButton.setAttribute('aria-expanded', String(open));
  labOpenButton.textContent = open ? 'Close the lab' : 'Open the lab';
  // Timed with the lab open only when it was open from the run's first cycle.
  if (!open) lab.openAllRun = false;
  else if (lab.start === null) lab.openAllRun = true;
  if (worker) worker.postMessage({ type: 'lab-watch', on: open });
  if (open) {
    labWorker();
    labSendStart();
    if (lab.snapshot !== null) lab.worker.postMessage(lab.snapshot);
    labSection.scrollIntoView({ block: 'nearest' });
  }
}
labOpenButton.addEventListener('click', () => labOpen(!lab.open));
document.getElementById('close-lab').addEventListener('click', () => {
  labOpen(false);
  labOpenButton.focus();
});

// The lab's worker lives as long as the page; its script is released once it runs.
function labWorker() {
  if (lab.worker !== null) return;
  const url = URL.createObjectURL(new Blob([kernoEngineSource], { type: 'text/javascript' }));
  lab.worker = new Worker(url);
  lab.worker.postMessage({ type: 'lab-hello' });
  let released = false;
  lab.worker.onmessage = (event) => {
    if (!released) {
      URL.revokeObjectURL(url);
      released = true;
    }
    labAnswer(event.data);
  };
}

function labSendStart() {
  if (lab.worker === null || lab.start === null || lab.startSent === lab.start) return;
  lab.startSent = lab.start;
  lab.loaded = false;
  lab.worker.postMessage(lab.start);
}

// ---- what the run tells the lab ----

labHooks = {
  runStarted() {
    lab.start = null;
    lab.snapshot = null;
    lab.drawn = [];
    lab.pictures = null;
    lab.traced = null;
    lab.training = null;
    lab.openAllRun = lab.open;
    lab.chosen = null;
    lab.stepped = -1;
    labDiagram.replaceChildren();
    labSurface.replaceChildren();
    labTrace.textContent = '';
    labTraceCommand.textContent = '';
    labToolCommand.textContent = '';
    labSurfacePart.hidden = true;
    labNoSurface.hidden = true;
    labStatus.textContent = 'The lab follows the network of a run once it trains.';
    if (lab.open) worker.postMessage({ type: 'lab-watch', on: true });
  },
  message(message) {
    if (message.type === 'lab-start') {
      lab.start = message;
      lab.toolRunsShown();
      if (lab.open) labSendStart();
    } else if (message.type === 'lab-snapshot') {
      lab.snapshot = message;
      if (message.last) {
        lab.training = { cycles: message.cycle, ms: message.trainingMs, labOpen: lab.openAllRun };
      }
      if (lab.open) lab.worker.postMessage(message);
    }
  },
  curves(network) {
    return lab.toolRuns.filter((r) => r.network === network);
  },
};

// ---- what the lab's worker answers ----

function labAnswer(message) {
  if (message.type === 'lab-ready') {
    lab.ready = true;
  } else if (message.type === 'lab-loaded') {
    lab.loaded = message.why === '';
    lab.fits = message.fits;
    labStatus.textContent = lab.loaded ? `The lab follows ${lab.start.definition[0]}.` : message.why;
    labExampleChoice.replaceChildren();
    for (let k = 1; k <= message.examples; ++k) labExampleChoice.append(new Option(String(k), String(k)));
    lab.worker.postMessage({ type: 'lab-example', example: 1 });
  } else if (message.type === 'lab-pictures') {
    labPictures(message);
  } else if (message.type === 'lab-traced') {
    labTrace.textContent = message.why === '' ? message.text : 'The tool says: ' + message.why;
    lab.traced = { request: lab.traceAsked, text: message.text, why: message.why };
    labDiagramReadout.textContent = message.why === '' ? 'The step-through is below the pictures.' : message.why;
  } else if (message.type === 'lab-tool-run') {
    labToolRunEnded(message);
  } else if (message.type === 'failed') {
    labStatus.textContent = 'The lab\'s engine failed to start: ' + message.text;
  }
}

// A picture of the tool's SVG text, in the page: its XML declaration dropped,
// named for a screen reader.
function labShowPicture(box, svgText, label) {
  box.innerHTML = svgText.replace(/^<\?xml[^>]*>\s*/, '');
  const svg = box.querySelector('svg');
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', label);
}

function labPictures(message) {
  lab.pictures = message;
  // Shown: the lab's worker may draw the next (a hidden page sends none).
  requestAnimationFrame(() => lab.worker.postMessage({ type: 'lab-shown' }));
  if (lab.drawn[lab.drawn.length - 1] !== message.cycle) lab.drawn.push(message.cycle);
  const over = lab.snapshot !== null && lab.snapshot.last;
  labShowPicture(labDiagram, message.diagram, `the network after cycle ${message.cycle}, the activations of example ` +
    labExampleChoice.value);
  const hasSurface = !message.surface.startsWith('-');
  labSurfacePart.hidden = !hasSurface;
  labNoSurface.hidden = hasSurface;
  if (hasSurface) labShowPicture(labSurface, message.surface, `the decision surface after cycle ${message.cycle}`);
  else labNoSurface.textContent = 'No decision surface: ' + message.surface.slice(1) + '.';
  labMarkChosen();
  if (over && lab.start !== null) {
    labStatus.textContent = `${lab.start.definition[0]}: the network as training left it, after cycle ${message.cycle}.`;
  }
}

// ---- choosing a node or a weight ----

// The diagram's nodes and links, each titled by the tool: "w[3][21] = ..."
// for a link, "example 1, hidden 21 = ..." for a node.
function labParts() {
  return [...labDiagram.querySelectorAll('svg g.links line, svg g.nodes circle')]
    .filter((e) => e.querySelector(':scope > title'));
}

function labWhat(element) {
  const title = element.querySelector(':scope > title').textContent;
  const link = /^w\[(\d+)\]\[(\d+)\]/.exec(title);
  if (link) return { from: Number(link[1]), to: Number(link[2]), title };
  const node = /^example \d+, (?:input|hidden|output) (\d+)/.exec(title);
  return node ? { node: Number(node[1]), title } : null;
}

function labSame(a, b) {
  return a !== null && b !== null && a.node === b.node && a.from === b.from && a.to === b.to;
}

// After every redraw: the chosen part and the keyboard's place marked again.
function labMarkChosen() {
  const parts = labParts();
  parts.forEach((part, k) => {
    part.classList.toggle('lab-chosen', labSame(labWhat(part), lab.chosen));
    part.classList.toggle('stepped', k === lab.stepped);
  });
}

function labChoose(what) {
  lab.chosen = { node: what.node, from: what.from, to: what.to };
  labMarkChosen();
  labTraceNow();
}

labDiagram.addEventListener('click', (event) => {
  const part = event.target.closest('line, circle');
  const what = part && labParts().includes(part) ? labWhat(part) : null;
  if (what === null) return;
  lab.stepped = labParts().indexOf(part);
  labDiagramReadout.textContent = what.title;
  labChoose(what);
});

// From the keyboard: the arrow keys step through the links and nodes, each
// marked and its value read out; Enter or Space steps through its cycle.
labDiagram.addEventListener('keydown', (event) => {
  const parts = labParts();
  const moves = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  if (parts.length === 0) return;
  if (event.key in moves) {
    event.preventDefault();
    lab.stepped = Math.max(0, Math.min(parts.length - 1, lab.stepped + moves[event.key]));
    labMarkChosen();
    labDiagramReadout.textContent = labWhat(parts[lab.stepped]).title + ' (Enter: step through its cycle)';
  } else if ((event.key === 'Enter' || event.key === ' ') && lab.stepped >= 0) {
    event.preventDefault();
    labChoose(labWhat(parts[lab.stepped]));
  }
});

labExampleChoice.addEventListener('change', () => {
  if (lab.worker !== null) lab.worker.postMessage({ type: 'lab-example', example: Number(labExampleChoice.value) });
  if (lab.chosen !== null && lab.chosen.node !== undefined) labTraceNow();
});

// ---- the step-through: kernotool trace of one cycle ----

// The cycle: the one typed, or the next after the snapshot drawn (the last
// one once training is over). The next cycle is traced from the snapshot;
// any other is trained to from the start, as the tool does.
function labTraceNow() {
  if (lab.chosen === null || lab.snapshot === null || !lab.loaded) return;
  const s = lab.snapshot;
  const typed = Number(labTraceCycle.value);
  const cycle = labTraceCycle.value !== '' && Number.isInteger(typed) && typed >= 1 ? typed
    : s.last ? s.cycle : s.cycle + 1;
  const fromSnapshot = !s.last && cycle === s.cycle + 1;
  const node = lab.chosen.node === undefined ? -1 : lab.chosen.node;
  const example = node >= 0 ? Number(labExampleChoice.value) : 0;
  lab.traceAsked = { cycle, example, node, from: lab.chosen.from, to: lab.chosen.to };
  labTraceCommand.textContent = 'The same as: ' + labCommand('trace', [`--cycle ${cycle}`,
    node >= 0 ? `--node ${node} --example ${example}` : `--weight ${lab.chosen.from}-${lab.chosen.to}`]);
  labTrace.textContent = `Stepping through cycle ${cycle}…`;
  lab.worker.postMessage({ type: 'lab-trace', cycle, example, node,
    from: node >= 0 ? -1 : lab.chosen.from, to: node >= 0 ? -1 : lab.chosen.to, fromSnapshot });
}
labTraceCycle.addEventListener('change', labTraceNow);

// The kernotool command that gives the same: the run's files by name (a run
// that drew its weights names its seed's weights file).
function labCommand(subcommand, options) {
  const [definition] = lab.start.definition;
  const weights = lab.start.weights ? lab.start.weights[0] : `seed${lab.start.seed}.wts`;
  const made = !lab.start.weights ? ` (after kernotool weights --seed ${lab.start.seed} ${definition} > ${weights})`
    : lab.fits ? '' : ` (with a weights file of exactly the network's weights: kernotool takes no other, and the ` +
      `program read the first ones of ${weights})`;
  return `kernotool ${subcommand} ${definition} ${weights} ${options.join(' ')}`.trim() + made;
}

// ---- tool runs: another rate and momentum ----

labToolForm.addEventListener('submit', (event) => {
  event.preventDefault();
  if (lab.start === null || !lab.loaded) {
    labStatus.textContent = 'A tool run starts from the starting weights of a run that trains: start one first.';
    return;
  }
  const rate = document.getElementById('lab-rate').value.trim();
  const momentum = document.getElementById('lab-momentum').value.trim();
  lab.pendingToolRun = { network: lab.start.definition[0], rate, momentum,
    command: labCommand('curve', [`--rate ${rate}`, `--momentum ${momentum}`]) };
  labToolCommand.textContent = 'The same as: ' + lab.pendingToolRun.command;
  labStatus.textContent = `Training ${lab.start.definition[0]} with rate ${rate} and momentum ${momentum}…`;
  lab.worker.postMessage({ type: 'lab-tool-run', rate, momentum });
});

function labToolRunEnded({ errors, completedAt, note, why }) {
  const asked = lab.pendingToolRun;
  lab.pendingToolRun = null;
  if (why !== '') {
    labStatus.textContent = 'The tool refuses: ' + why + '.';
    return;
  }
  // The values as the tool stored them; "kerno's" when they are the program's.
  const values = note === '' ? `rate ${asked.rate}, momentum ${asked.momentum} (kerno's values)` : note;
  const short = note === '' ? "kerno's rate and momentum" : note.replace(/ \(kerno trains.*$/, '');
  const outcome = completedAt > 0 ? `training completed at ${completedAt} cycles`
    : `training stopped at ${errors.length} cycles, not learnt`;
  const curve = { network: asked.network, label: `tool run, ${values}: ${outcome}`, short, errors: [...errors],
    cycles: Array.from(errors, (e, k) => k + 1), completedAt, command: asked.command };
  lab.toolRuns.push(curve);
  labStatus.textContent = `The tool run ended: ${outcome}. Its curve is drawn over the program's.`;
  lab.toolRunsShown();
  drawCurve();
}

// The tool runs of the current network, listed under the lab's form in the
// curve's colours.
lab.toolRunsShown = () => {
  const network = run === null ? null : run.network;
  const shown = lab.toolRuns.filter((r) => r.network === network);
  labToolList.replaceChildren(...shown.map((r, k) => {
    const item = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = `swatch tool-run-${k % toolRunColours.length}`;
    item.append(swatch, r.label);
    return item;
  }));
};

document.getElementById('lab-tool-clear').addEventListener('click', () => {
  lab.toolRuns = [];
  lab.toolRunsShown();
  drawCurve();
});
