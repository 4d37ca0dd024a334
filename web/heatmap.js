// The rate/momentum heat map: where back-propagation learns the chosen
// network, as `kernotool sweep --seeds S --rate R --momentum M` draws it.
// Every number comes from the tool's own code, compiled with the engine: one
// worker a core reads the plan, then trains the cells it is dealt, one at a
// time, and sends back each cell's CSV row (web/kerno_web_sweep.cpp). This
// script only deals out the cells, gathers the rows and draws them.
'use strict';
{
  const section = document.getElementById('heatmap-section');
  const networkField = document.getElementById('heatmap-network');
  const ratesField = document.getElementById('heatmap-rates');
  const momentaField = document.getElementById('heatmap-momenta');
  const seedsField = document.getElementById('heatmap-seeds');
  const workersField = document.getElementById('heatmap-workers');
  const computeButton = document.getElementById('heatmap-compute');
  const cancelButton = document.getElementById('heatmap-cancel');
  const downloadButton = document.getElementById('heatmap-download');
  const progress = document.getElementById('heatmap-progress');
  const progressBar = progress.querySelector('.heatmap-bar');
  const status = document.getElementById('heatmap-status');
  const count = document.getElementById('heatmap-count');
  const legend = document.getElementById('heatmap-legend');
  const box = document.getElementById('heatmap');
  const hint = document.getElementById('heatmap-hint');
  const readout = document.getElementById('heatmap-readout');

  const cores = Math.max(1, navigator.hardwareConcurrency || 1);
  workersField.value = String(cores);
  workersField.max = String(Math.max(cores, 16));

  // The network: the one the student chose here, else the current run's,
  // else the editor's definition, else exclusive or.
  let networkChosen = null;
  function definitions() {
    return [...files.keys()].filter((name) => /\.net$/i.test(name)).sort();
  }
  function refreshNetworks() {
    const names = definitions();
    const editing = document.getElementById('editor-name').value;
    const wanted = [networkChosen, run && run.network, editing, 'xor.net', names[0]]
      .find((name) => name && names.includes(name));
    const shown = [...networkField.options].map((option) => option.value);
    if (JSON.stringify(shown) !== JSON.stringify(names)) {
      networkField.replaceChildren(...names.map((name) => new Option(name, name)));
    }
    if (wanted !== undefined) networkField.value = wanted;
  }
  networkField.addEventListener('change', () => { networkChosen = networkField.value; });
  section.addEventListener('focusin', (event) => { if (event.target !== networkField) refreshNetworks(); });
  section.addEventListener('pointerenter', refreshNetworks);
  refreshNetworks();

  // ---- one computation: its workers, its plan and its rows ----

  let job = null;

  // The count beside the bar is for the eye; a screen reader hears the bar's
  // value, and the status line only at the start and the end.
  function setProgress(done, total) {
    progress.setAttribute('aria-valuemax', String(total));
    progress.setAttribute('aria-valuenow', String(done));
    progress.setAttribute('aria-valuetext', `${done} of ${total} runs`);
    progressBar.style.width = total > 0 ? `${(100 * done / total).toFixed(1)}%` : '0';
  }

  function showCount(current) {
    const runs = current.plan.cells * current.plan.seeds;
    setProgress(current.runsDone, runs);
    count.textContent = `${current.runsDone} of ${runs} runs, ${current.cellsDone} of ${current.plan.cells} cells`;
  }

  function endWorkers() {
    if (job === null) return;
    for (const worker of job.workers) {
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
    }
    job.workers = [];
    if (job.url !== null) URL.revokeObjectURL(job.url);
    job.url = null;
    computeButton.disabled = false;
    cancelButton.disabled = true;
  }

  function compute() {
    endWorkers();
    refreshNetworks();
    const workers = Math.max(1, Math.min(Number(workersField.value) || cores, Number(workersField.max)));
    job = {
      network: networkField.value, plan: null, rows: [], byWorker: [], cellsDone: 0, runsDone: 0,
      next: 0, workers: [], started: performance.now(), seconds: 0, url: null, seeds: seedsField.value.trim(),
    };
    const current = job;
    current.url = URL.createObjectURL(new Blob([kernoEngineSource], { type: 'text/javascript' }));
    const request = {
      type: 'sweep-plan', files: [...files], definition: current.network, seeds: current.seeds,
      rates: ratesField.value.trim(), momenta: momentaField.value.trim(),
    };
    for (let k = 0; k < workers; ++k) {
      const worker = new Worker(current.url);
      worker.onmessage = (event) => heard(current, worker, k, event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        failed(current, 'a worker failed: ' + event.message);
      };
      worker.postMessage(request);
      current.workers.push(worker);
    }
    computeButton.disabled = true;
    cancelButton.disabled = false;
    downloadButton.disabled = true;
    setProgress(0, 1);
    count.textContent = '';
    status.textContent = `Starting ${workers} worker${workers === 1 ? '' : 's'} for ${current.network}…`;
  }

  // The cells are dealt once every worker has read the plan, so that each
  // starts with a share. Each has up to two cells at a time, so that the next
  // waits for it when it finishes one; the slow cells (none of the seeds
  // learn) are dealt like the quick ones, as they come.
  function deal(current, worker, index) {
    while (current.next < current.plan.cells && current.byWorker[index].pending < 2) {
      worker.postMessage({ type: 'sweep-cell', cell: current.next });
      current.next += 1;
      current.byWorker[index].pending += 1;
    }
  }

  function heard(current, worker, index, message) {
    if (current !== job) return;
    if (message.type === 'sweep-plan') {
      if (current.plan === null) started(current, message);
      current.byWorker[index] = { pending: 0, cells: 0, busy: 0 };
      if (current.byWorker.filter(Boolean).length === current.workers.length) {
        current.workers.forEach((each, k) => deal(current, each, k));
      }
    } else if (message.type === 'sweep-runs') {
      current.runsDone += message.runs;
      showCount(current);
    } else if (message.type === 'sweep-cell') {
      current.rows[message.cell] = message.row;
      current.byWorker[index].pending -= 1;
      current.byWorker[index].cells += 1;
      current.byWorker[index].busy += message.ms;
      current.cellsDone += 1;
      drawCell(current, message.cell, index);
      showCount(current);
      if (current.cellsDone === current.plan.cells) finished(current);
      else deal(current, worker, index);
    } else if (message.type === 'sweep-refused') {
      failed(current, 'kernotool sweep says: ' + message.text);
    } else if (message.type === 'failed') {
      failed(current, 'the engine failed to start: ' + message.text);
    }
  }

  function failed(current, text) {
    if (current !== job) return;
    endWorkers();
    setProgress(0, 1);
    count.textContent = '';
    status.textContent = 'Not computed: ' + text;
  }

  function finished(current) {
    current.seconds = (performance.now() - current.started) / 1000;
    const plan = current.plan;
    endWorkers();
    setProgress(plan.cells * plan.seeds, plan.cells * plan.seeds);
    // Each worker's time in its cells: side by side, the workers' times add
    // up to more than the whole.
    const used = current.byWorker.filter((w) => w && w.cells > 0);
    status.textContent = `Done: ${plan.cells} cells, ${plan.cells * plan.seeds} runs in ` +
      `${current.seconds.toFixed(2)} s with ${used.length} worker${used.length === 1 ? '' : 's'} (training for ` +
      used.map((w) => (w.busy / 1000).toFixed(2) + ' s').join(', ') + ').';
    downloadButton.disabled = false;
  }

  cancelButton.addEventListener('click', () => {
    if (job === null || job.workers.length === 0) return;
    endWorkers();
    status.textContent = job.plan === null ? 'Cancelled before any cell.'
      : `Cancelled after ${job.cellsDone} of ${job.plan.cells} cells: the others are left blank.`;
    computeButton.focus();
  });
  computeButton.addEventListener('click', compute);

  // The whole table as `kernotool sweep --csv` writes it.
  function csv() {
    return job !== null && job.plan !== null ? job.plan.head + job.rows.join('') : '';
  }
  downloadButton.addEventListener('click', () => {
    const url = URL.createObjectURL(new Blob([csv()], { type: 'text/csv' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = job.network.replace(/\.net$/i, '') + '-rate-momentum.csv';
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  });

  // ---- the picture ----

  const namespace = 'http://www.w3.org/2000/svg';
  function shape(name, attributes, text) {
    const element = document.createElementNS(namespace, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    if (text !== undefined) element.textContent = text;
    return element;
  }
  const geometry = { width: 800, height: 540, left: 70, right: 120, top: 16, bottom: 64 };
  // Fraction learnt from white (none) to deep blue (all), as the tool's own heat map.
  function fill(fraction) {
    const channel = (full) => Math.round(255 - (255 - full) * fraction);
    return `rgb(${channel(16)},${channel(64)},${channel(160)})`;
  }
  let cells = [];     // the cells' rectangles, by cell number
  let stepped = -1;   // the cell the keyboard marks

  function started(current, plan) {
    current.plan = plan;
    const workers = current.workers.length;
    status.textContent = `Computing ${plan.cells} cell${plan.cells === 1 ? '' : 's'} ` +
      `(${plan.cells * plan.seeds} runs) in ${workers} worker${workers === 1 ? '' : 's'}.`;
    const { width, height, left, right, top, bottom } = geometry;
    const columns = plan.rates.length, rows = plan.momenta.length;
    const cellWidth = (width - left - right) / columns, cellHeight = (height - top - bottom) / rows;
    const svg = shape('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img',
      'aria-label': `heat map of ${current.network}: ${columns} rates by ${rows} momenta, ` +
        'the fraction of seeds that learnt in each cell' });
    svg.append(shape('rect', { width, height, fill: 'white' }));
    cells = [];
    stepped = -1;
    plan.cellWidth = cellWidth;
    plan.cellHeight = cellHeight;
    for (let m = 0; m < rows; ++m) {
      // The lowest momentum at the bottom.
      const y = top + cellHeight * (rows - 1 - m);
      for (let r = 0; r < columns; ++r) {
        const rect = shape('rect', { class: 'cell pending', x: (left + cellWidth * r).toFixed(2), y: y.toFixed(2),
          width: cellWidth.toFixed(2), height: cellHeight.toFixed(2), fill: '#e4e4e4', stroke: 'white',
          'stroke-width': 0.5, 'data-rate': plan.rates[r], 'data-momentum': plan.momenta[m] });
        rect.append(shape('title', {}, `rate ${plan.rates[r]}, momentum ${plan.momenta[m]}: not computed yet`));
        svg.append(rect);
        cells.push(rect);
        if (plan.rates[r] === '0.5' && plan.momenta[m] === '0.9') {
          svg.append(shape('rect', { class: 'kerno', x: (left + cellWidth * r + 1).toFixed(2), y: (y + 1).toFixed(2),
            width: (cellWidth - 2).toFixed(2), height: (cellHeight - 2).toFixed(2), fill: 'none', stroke: '#c2410c',
            'stroke-width': 2, 'pointer-events': 'none' }));
        }
      }
    }
    // Axes: every value while they fit, else every other (or fewer).
    const rateStep = Math.floor(42 / cellWidth) + 1;
    for (let r = 0; r < columns; r += rateStep) {
      svg.append(shape('text', { x: (left + cellWidth * (r + 0.5)).toFixed(2), y: height - bottom + 18,
        'text-anchor': 'middle' }, plan.rates[r]));
    }
    const momentumStep = Math.floor(16 / cellHeight) + 1;
    for (let m = 0; m < rows; m += momentumStep) {
      svg.append(shape('text', { x: left - 6, y: (top + cellHeight * (rows - m - 0.5) + 4).toFixed(2),
        'text-anchor': 'end' }, plan.momenta[m]));
    }
    svg.append(shape('text', { x: left + (width - left - right) / 2, y: height - 14, 'text-anchor': 'middle' },
      'learning rate'));
    const middle = top + (height - top - bottom) / 2;
    svg.append(shape('text', { x: 16, y: middle, 'text-anchor': 'middle', transform: `rotate(-90 16 ${middle})` },
      'momentum'));
    // The colour key: fraction learnt from 0 at the bottom to 1 at the top.
    const keyX = width - right + 36, keyHeight = height - top - bottom;
    for (let step = 0; step < 10; ++step) {
      svg.append(shape('rect', { x: keyX, y: (top + keyHeight - keyHeight / 10 * (step + 1)).toFixed(2), width: 20,
        height: (keyHeight / 10).toFixed(2), fill: fill((step + 0.5) / 10) }));
    }
    for (let tick = 0; tick <= 4; ++tick) {
      svg.append(shape('text', { x: keyX + 26, y: (top + keyHeight * (1 - tick / 4) + 4).toFixed(2) }, String(tick / 4)));
    }
    svg.append(shape('text', { x: keyX + 10, y: top + keyHeight + 18, 'text-anchor': 'middle' }, 'learnt'));
    box.replaceChildren(svg);
    describe(current);
    hintScrolling();
    readout.textContent = 'Point at or tap a cell for its figures (or focus the heat map and use the arrow keys).';
  }

  function describe(current) {
    const plan = current.plan;
    const values = (list) => (list.length <= 8 ? list.join(', ')
      : `${list.length} values from ${list[0]} to ${list[list.length - 1]}`);
    const seeds = current.seeds.replace('-', ' to ');
    const kernoCell = cells.some((rect) => rect.dataset.rate === '0.5' && rect.dataset.momentum === '0.9');
    legend.textContent = `${current.network}, seed${plan.seeds === 1 ? '' : 's'} ${seeds} (${plan.cells * plan.seeds} ` +
      `runs): learning rate ${values(plan.rates)} (across), momentum ${values(plan.momenta)} (up). ` +
      'Each run trains as kerno does, stopping below 0.2 within 10000 cycles, but at its cell\'s rate and ' +
      'momentum: these runs differ from kerno\'s own, which always trains with rate 0.5 and momentum 0.9' +
      (kernoCell ? ' (the cell outlined in orange)' : ', a pair not in this grid') + '. Colour: the fraction ' +
      'of seeds that learnt (white none, deep blue all); number: the median cycles of those that did.' +
      (plan.head.startsWith('#') ? ' ' + plan.head.split('\n')[0].slice(2) + '.' : '');
  }

  // A median to the nearest whole cycle, a half to the even one, as the
  // tool's own heat map writes it ("%.0f").
  function wholeCycles(median) {
    const below = Math.floor(median);
    const nearest = median - below === 0.5 ? (below % 2 === 0 ? below : below + 1) : Math.round(median);
    return String(nearest);
  }

  // A cell's row: rate, momentum, seeds, learnt, fraction learnt, median cycles.
  function drawCell(current, cell, worker) {
    const [rate, momentum, seeds, learnt, fraction, median] = current.rows[cell].trim().split(',');
    const rect = cells[cell];
    rect.classList.remove('pending');
    rect.setAttribute('fill', fill(Number(fraction)));
    rect.dataset.learnt = learnt;
    rect.dataset.median = median;
    rect.dataset.worker = String(worker);
    rect.querySelector('title').textContent = `rate ${rate}, momentum ${momentum}: ${learnt} of ${seeds} learnt, ` +
      (Number(learnt) === 0 ? 'none learnt' : `median ${median} cycles`);
    const { cellWidth, cellHeight } = current.plan;
    if (Number(learnt) > 0 && cellWidth >= 26 && cellHeight >= 13) {
      const size = Math.min(11, cellHeight * 0.7);
      rect.after(shape('text', { class: 'median', x: (Number(rect.getAttribute('x')) + cellWidth / 2).toFixed(2),
        y: (Number(rect.getAttribute('y')) + cellHeight / 2 + size * 0.35).toFixed(2), 'text-anchor': 'middle',
        'font-size': size.toFixed(1), fill: Number(fraction) > 0.5 ? 'white' : 'black', 'pointer-events': 'none' },
        wholeCycles(Number(median))));
    }
    if (cell === stepped) readout.textContent = rect.querySelector('title').textContent;
  }

  // What a cell shows on hover (its title) is shown on a tap or a click too,
  // and in the line below the heat map.
  function showCell(event) {
    const rect = event.target.closest('#heatmap rect.cell');
    if (rect !== null) readout.textContent = rect.querySelector('title').textContent;
  }
  box.addEventListener('pointerover', showCell);
  box.addEventListener('click', showCell);

  // From the keyboard: the arrow keys move across the rates and up the
  // momenta, Home and End to the first and last cell.
  box.addEventListener('keydown', (event) => {
    if (job === null || job.plan === null || cells.length === 0) return;
    const columns = job.plan.rates.length;
    const from = stepped < 0 ? 0 : stepped;
    const moves = { ArrowRight: from + 1, ArrowLeft: from - 1, ArrowUp: from + columns, ArrowDown: from - columns,
      Home: 0, End: cells.length - 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    let to = moves[event.key];
    if ((event.key === 'ArrowRight' || event.key === 'ArrowLeft') && Math.floor(to / columns) !== Math.floor(from / columns)) to = from;
    if (stepped < 0) to = from;
    to = Math.max(0, Math.min(cells.length - 1, to));
    if (stepped >= 0) cells[stepped].classList.remove('stepped');
    stepped = to;
    cells[stepped].classList.add('stepped');
    readout.textContent = cells[stepped].querySelector('title').textContent;
  });

  // Wider than the screen, the heat map keeps its size and scrolls sideways,
  // and says so.
  function hintScrolling() {
    hint.hidden = box.scrollWidth <= box.clientWidth + 1;
  }
  window.addEventListener('resize', hintScrolling);

  window.kernoHeatMap = { csv, job: () => job };
}
