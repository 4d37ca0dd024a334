// A heat-map worker (appended to the engine after worker.js): the page's
// 'sweep-plan' message makes the module, without running its main, and reads
// the plan (web/kerno_web_sweep.cpp); each 'sweep-cell' message trains one
// cell there and sends back its CSV row. Every other message is worker.js's.
'use strict';
{
  const runMessages = self.onmessage;
  let sweeper = null;           // the module, once made
  let request = null;           // the texts of the plan asked for, by number
  let said = '';                // what the tool wrote (its messages), kept for the page
  let runsDone = 0;             // runs done and not yet told to the page
  let runsSentAt = 0;
  let cellStarted = 0;          // when the cell in hand was begun
  const sweepDecoder = new TextDecoder('utf-8');

  function sendRuns() {
    if (runsDone === 0) return;
    postMessage({ type: 'sweep-runs', runs: runsDone });
    runsDone = 0;
    runsSentAt = performance.now();
  }

  function sweepHost() {
    // This worker is the heat map's alone: what the engine writes is kept for
    // the page, not shown on a console.
    kernoHost.output = (bytes) => { said += sweepDecoder.decode(bytes, { stream: true }); };
    kernoHost.file = (name) => (files.has(name) ? files.get(name) : null);
    kernoHost.sweepText = (which) => request[which];
    kernoHost.sweepPlan = (cells, seeds, rates, momenta, head) =>
      postMessage({ type: 'sweep-plan', cells, seeds, rates: rates.split(','), momenta: momenta.split(','), head });
    kernoHost.sweepRefused = (why) =>
      postMessage({ type: 'sweep-refused', text: (why || said.trim()).replace(/^kernotool: /gm, '') });
    // Runs done are told at most every 50 ms, and with each cell.
    kernoHost.sweepRunDone = () => {
      runsDone += 1;
      if (performance.now() - runsSentAt > 50) sendRuns();
    };
    kernoHost.sweepCell = (cell, row) => {
      sendRuns();
      postMessage({ type: 'sweep-cell', cell, row, ms: performance.now() - cellStarted });
    };
  }

  self.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'sweep-plan') {
      files = new Map(message.files);
      request = [message.definition, message.seeds, message.rates, message.momenta];
      sweepHost();
      // The tool writes its messages on standard error.
      const kept = (line) => { said += line + '\n'; };
      createKerno({ kernoHost, noInitialRun: true, print: kept, printErr: kept }).then((module) => {
        sweeper = module;
        sweeper._kerno_sweep_plan();
      }, (reason) => postMessage({ type: 'failed', text: String(reason) }));
    } else if (message.type === 'sweep-cell') {
      // Cells come only after the plan was sent, so the module is made.
      cellStarted = performance.now();
      sweeper._kerno_sweep_cell(message.cell);
    } else {
      runMessages(event);
    }
  };
}
