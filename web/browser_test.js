// The page in a real browser: headless Chromium, driven by puppeteer-core,
// runs transcript cases of the console program through the page and checks
// the console text, the exit, the downloaded files, the curve and the picture
// against the native program's expected files. Screenshots are kept.
//   node browser_test.js PAGE_DIR TRANSCRIPTS_DIR EXAMPLES_DIR ARTIFACTS_DIR
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
// Every picture the manual shows (docs/manual.md), each of which the page
// must draw from its own copy.
const manualPictures = (fs.readFileSync(path.join(__dirname, '..', 'docs', 'manual.md'), 'utf8')
  .match(/!\[[^\]]*\]\(pictures\//g) || []).length;

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (missing) {
  console.error('puppeteer-core is missing: run "npm ci" in web/');
  process.exit(1);
}

const [pageDir, transcriptsDir, examplesDir, artifactsDir] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = process.env.KERNO_CHROMIUM || '/usr/bin/chromium';

// Each case is a transcript of the native program. `picked` files come
// through the page's file picker from the case's files/; `answers` replaces
// the case's typed input where a bundled example stands in for a case file.
// A case's args file ("beginner") ticks beginner mode. `served` opens the
// page from a local static server instead of file://.
const cases = [
  { name: 'a bundled example, typed from the keyboard', transcript: 'trains_to_completion',
    picked: [], answers: ['char123.net', 'y', 'char123.wts', 'y', 'trained.wts'],
    definition: path.join(examplesDir, 'char123.net'), curve: true },
  { name: 'files from the picker, 10000 cycles not learnt', transcript: 'not_learnt',
    picked: ['two_hidden.net', 'start.wts'], screenshots: true, live: true },
  { name: 'beginner mode, from a static server', transcript: 'beginner_mode',
    picked: ['start.wts'], served: true, definition: path.join(examplesDir, 'char123.net') },
  { name: 'a mistyped file name', transcript: 'fatal_missing_definition', picked: [] },
  { name: 'a refused definition, dropped on the page', transcript: 'fatal_too_many_units',
    picked: [], dropped: ['bad.net'] },
  { name: 'saving into a folder, which the page has not', transcript: 'fatal_save_to_missing_directory',
    picked: ['ok.net'] },
];

// A plain static server for the page's folder, on a free local port.
function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
  const server = http.createServer((request, response) => {
    const name = path.join(folder, path.normalize(decodeURIComponent(request.url.split('?')[0])));
    if (!name.startsWith(folder) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    response.end(fs.readFileSync(name));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const failed = [];  // what failed, said again at the end, where a cut log still shows it
function check(condition, what) {
  if (!condition) {
    console.log('  FAILED: ' + what);
    failed.push(what.split('\n')[0].slice(0, 200));
  }
}

// The first three header lines give the layers' node ranges, the fourth the
// number of examples, the fifth the type word.
function layerSizes(definitionFile) {
  const words = fs.readFileSync(definitionFile, 'latin1').split(/\s+/).filter((w) => w !== '');
  const [a, b, c, d, e, f, examples] = words.slice(0, 7).map(Number);
  return { input: b - a + 1, hidden: d - c + 1, output: f - e + 1, examples, train: words[7] === 'train' };
}

async function waitForFile(file, seconds) {
  for (let waited = 0; waited < seconds * 10; ++waited) {
    if (fs.existsSync(file)) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
}

async function dropFile(page, name, bytes) {
  await page.$eval('#drop-zone', (zone, fileName, fileBytes) => {
    const dropped = new DataTransfer();
    dropped.items.add(new File([new Uint8Array(fileBytes)], fileName));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
  }, name, [...bytes]);
}

function waitForListed(page, name) {
  return page.waitForFunction((fileName) => [...document.querySelectorAll('#file-list button')]
    .some((b) => b.textContent === fileName), { timeout: 10000 }, name);
}

// Before the page's own scripts: every Content-Security-Policy violation, the
// blob URLs made and not yet released, and the messages the page's workers
// send, by type, are recorded in the page.
async function instrument(page) {
  await page.evaluateOnNewDocument(() => {
    window.cspViolations = [];
    document.addEventListener('securitypolicyviolation', (event) =>
      window.cspViolations.push(event.violatedDirective + ' ' + event.blockedURI + ' from ' + event.sourceFile));
    window.liveBlobUrls = new Set();
    const create = URL.createObjectURL, revoke = URL.revokeObjectURL;
    URL.createObjectURL = (blob) => { const url = create(blob); window.liveBlobUrls.add(url); return url; };
    URL.revokeObjectURL = (url) => { window.liveBlobUrls.delete(url); revoke(url); };
    window.workerMessages = {};
    window.liveWorkers = 0; // made and not yet terminated
    const PageWorker = window.Worker;
    window.Worker = class extends PageWorker {
      constructor(...args) {
        super(...args);
        window.liveWorkers += 1;
        this.addEventListener('message', (event) => {
          const type = event.data.type;
          window.workerMessages[type] = (window.workerMessages[type] || 0) + 1;
        });
      }
      terminate() {
        window.liveWorkers -= 1;
        super.terminate();
      }
    };
  });
}

// The accessibility check: axe-core, from node_modules, run in the page
// (through the test's own channel, which the page's policy does not govern).
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
async function accessible(page, what) {
  if (!await page.evaluate(() => typeof axe !== 'undefined')) await page.evaluate(axeSource + '\n;0');
  const violations = await page.evaluate(async () => (await axe.run(document, { resultTypes: ['violations'] }))
    .violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
  check(violations.length === 0, `no accessibility violation, ${what}:\n  ` + violations.join('\n  '));
}

// A phone's viewport, once the page has handled it. The media-query change
// (the page folds the files) and the resize events (the pictures' scroll
// hints) come with the page's next rendering update, after the viewport has
// changed: wait for the fold and one more frame. A page that never folds
// fails the checks that follow.
async function toPhone(page) {
  await page.setViewport({ width: 390, height: 844 });
  await page.waitForFunction(() => !document.getElementById('files-details').open, { timeout: 10000 })
    .catch(() => {});
  await page.evaluate(() => new Promise((shown) => requestAnimationFrame(() => shown())));
}

async function openPage(browser, server, served) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
  await instrument(page);
  await page.goto(served ? `http://127.0.0.1:${server.address().port}/index.html`
                         : 'file://' + path.join(pageDir, 'index.html'));
  return page;
}

const consoleOut = (page) => page.$$eval('#console span.out', (spans) => spans.map((s) => s.textContent).join(''));
const waitForEnd = (page, seconds) => page.waitForFunction(() =>
  /^The run/.test(document.getElementById('run-status').textContent), { timeout: seconds * 1000 });
const curvePoints = (page) => page.$eval('#curve svg', (svg) => Number(svg.dataset.points));

async function runCase(browser, server, testCase) {
  console.log(testCase.name + ' (' + testCase.transcript + ')');
  const caseDir = path.join(transcriptsDir, testCase.transcript);
  const downloads = path.join(artifactsDir, 'downloads', testCase.transcript);
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });

  const page = await openPage(browser, server, testCase.served);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const argsFile = path.join(caseDir, 'args');
  if (fs.existsSync(argsFile) && fs.readFileSync(argsFile, 'latin1').trim() === 'beginner') {
    await page.click('#beginner'); // ticking it starts a run in beginner mode
  }

  if (testCase.picked.length > 0) {
    const picker = await page.$('#file-picker');
    await picker.uploadFile(...testCase.picked.map((name) => path.join(caseDir, 'files', name)));
  }
  for (const name of testCase.dropped || []) {
    await dropFile(page, name, fs.readFileSync(path.join(caseDir, 'files', name)));
  }
  // A file reaches the run once the page lists it.
  for (const name of [...testCase.picked, ...(testCase.dropped || [])]) await waitForListed(page, name);
  // Keyboard only: the answer field has the focus from the start.
  check(await page.evaluate(() => document.activeElement.id) === 'answer', 'the answer field has the focus');
  const answers = testCase.answers ||
    fs.readFileSync(path.join(caseDir, 'stdin'), 'latin1').split(/\s+/).filter((w) => w !== '');
  const typeAnswers = async (some) => {
    for (const answer of some) {
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
    }
  };
  if (testCase.live) {
    // Training takes a fraction of a second, far less than a round trip to
    // the browser allows to watch, so the page records itself: at every
    // progress line the console shows, the curve's points then and the
    // console's scroll position. At the first progress line after the console
    // fills up, it scrolls back to the top, as a reader going back would.
    await page.evaluate(() => {
      const pane = document.getElementById('console');
      window.progressSeen = [];
      let progress = 0;
      let scrolledBack = false;
      new MutationObserver(() => {
        const shown = (pane.textContent.match(/Number of Cycles = [^\n]*\n/g) || []).length;
        if (shown === progress) return;
        progress = shown;
        window.progressSeen.push({ progress, scrolledBack, scrollTop: pane.scrollTop,
          points: Number(document.querySelector('#curve svg').dataset.points) });
        if (!scrolledBack && pane.scrollHeight > pane.clientHeight + 40) {
          pane.scrollTop = 0;
          scrolledBack = true;
        }
      }).observe(pane, { childList: true, subtree: true, characterData: true });
    });
    // The questions after training are answered once it has ended, so that
    // no answer's scrolling falls among the progress lines.
    await typeAnswers(answers.slice(0, 3));
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('Network Output'),
      { timeout: 60000 });
    const seen = await page.evaluate(() => window.progressSeen);
    check(seen.length > 2 && seen.some((s) => s.points > 0 && s.points < 10000),
      'the curve is drawn while training runs: ' + JSON.stringify(seen.map((s) => s.points)));
    const afterScrolling = seen.filter((s) => s.scrolledBack);
    check(afterScrolling.length > 0 && afterScrolling.every((s) => s.scrollTop === 0),
      'scrolled back to the top, the console stays there as progress lines come: ' +
      JSON.stringify(afterScrolling.map((s) => s.scrollTop)));
    await typeAnswers(answers.slice(3));
  } else {
    await typeAnswers(answers);
  }
  await waitForEnd(page, 120);

  check(await page.evaluate(() => document.activeElement.id) === 'restart',
    'the focus moves to "Start again" at the end');
  const expectedOut = fs.readFileSync(path.join(caseDir, 'expected.out'), 'latin1');
  const consoleText = await consoleOut(page);
  check(consoleText === expectedOut, 'the console text is the native transcript\'s\n--- expected\n' +
    expectedOut + '\n--- page\n' + consoleText);
  // Typed ahead (before the banner, or before training ends): each answer is shown
  // where the program reads it, after its prompt, which ends in a space.
  const typed = await page.$$eval('#console span.typed:not(.waiting)', (spans) => spans.map((span) => {
    const before = span.previousElementSibling;
    const placed = before !== null && before.classList.contains('out') && before.textContent.endsWith(' ');
    return { text: span.textContent, placed };
  }));
  check(typed.every((t) => t.placed) && typed.map((t) => t.text).join('').startsWith(answers[0] + '\n'),
    'typed answers shown after their prompts: ' + JSON.stringify(typed));
  const status = Number(fs.readFileSync(path.join(caseDir, 'expected.status'), 'latin1'));
  const statusText = await page.$eval('#run-status', (e) => e.textContent);
  check(status === 0 ? statusText === 'The run ended normally.' : statusText.includes(`exit status ${status})`),
    `the run's end "${statusText}" for status ${status}`);

  const expectedFiles = path.join(caseDir, 'expected.files');
  if (fs.existsSync(expectedFiles)) {
    for (const name of fs.readdirSync(expectedFiles)) {
      const downloaded = path.join(downloads, name);
      check(await waitForFile(downloaded, 10), name + ' was downloaded');
      if (fs.existsSync(downloaded)) {
        check(fs.readFileSync(downloaded).equals(fs.readFileSync(path.join(expectedFiles, name))),
          name + ' holds the native program\'s bytes');
      }
    }
  }

  // The curve: a point for every cycle, each with the error printed for it.
  const trained = /^(?:Training completed at|Training stopped at) (\d+)/m.exec(expectedOut);
  const cycles = trained ? Number(trained[1]) : 0;
  const points = await curvePoints(page);
  check(points === cycles, `${points} curve points, expected ${cycles}`);
  const printed = [...expectedOut.matchAll(/^Number of Cycles = (\d+) Error = ([0-9.]+)$/gm)];
  const drawn = await page.evaluate(() => ({ cycles: run.cycles, errors: run.errors }));
  check(printed.every(([, cycle, error]) => drawn.errors[Number(cycle) - 1].toFixed(6) === error &&
    drawn.cycles[Number(cycle) - 1] === Number(cycle)), 'the curve\'s errors are the printed ones');
  check(await page.evaluate(() => window.cspViolations.length === 0 && window.liveBlobUrls.size ===
    document.querySelectorAll('#saved-list a').length),
    'no Content-Security-Policy violation, and the ended run\'s engine script released: ' +
    JSON.stringify(await page.evaluate(() => [window.cspViolations, window.liveBlobUrls.size])));

  // The picture: a square per weight, a cell per example and activation.
  const cells = await page.evaluate(() => ({
    weights: document.querySelectorAll('#picture g.hinton rect title').length,
    activations: document.querySelectorAll('#picture g.activations rect').length,
  }));
  if (status === 0) {
    const definition = testCase.definition || path.join(caseDir, 'files', answers[0]);
    const n = layerSizes(definition);
    const weights = n.input * n.hidden + n.hidden * n.output;
    const activations = n.examples * (n.hidden + n.output + (n.train ? n.output : 0));
    check(cells.weights === weights, `${cells.weights} weight squares, expected ${weights}`);
    check(cells.activations === activations, `${cells.activations} activation cells, expected ${activations}`);
  } else {
    check(cells.weights === 0 && cells.activations === 0, 'no picture after an error');
  }

  if (testCase.live) {
    // The logarithmic axis keeps every point, with a labelled tick at each decade.
    await page.click('#log-axis');
    const axis = await page.$eval('#curve', (e) => ({ text: e.textContent,
      points: Number(e.querySelector('svg').dataset.points), decades: e.querySelectorAll('line.decade').length }));
    check(axis.points === points && axis.text.includes('error (log)') && axis.decades >= 2 &&
      axis.text.includes('0.1') && axis.text.includes('1'), 'the log axis redraws the curve: ' + JSON.stringify(axis));
  }
  if (testCase.curve) await curveChecks(page, points);
  if (testCase.screenshots) {
    await page.screenshot({ path: path.join(artifactsDir, 'page-1024x768.png') });
    await page.screenshot({ path: path.join(artifactsDir, 'page-1024-full.png'), fullPage: true });
    await accessible(page, 'at the end of a run');
    await page.focus('#picture');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    check(await page.evaluate(() => document.getElementById('picture-readout').textContent ===
      document.querySelector('#picture svg .stepped > title').textContent &&
      document.querySelectorAll('#picture svg .stepped').length === 1), 'the arrow keys step through the picture\'s values');
    await page.click('#picture svg g.hinton rect:has(title)');
    check(await page.$eval('#picture-readout', (e) => e.textContent) ===
      await page.$eval('#picture svg g.hinton rect:has(title) title', (e) => e.textContent), 'a click on a square shows its value');
    await toPhone(page);
    const phone = await page.evaluate(() => {
      const top = (id) => document.getElementById(id).getBoundingClientRect().top;
      return { order: top('console') < top('answer') && top('answer') < top('curve') && top('curve') < top('files-section'),
        folded: !document.getElementById('files-details').open,
        pictureWide: document.querySelector('#picture svg').getBoundingClientRect().width >= 800,
        hint: !document.getElementById('picture-hint').hidden,
        curveFits: document.querySelector('#curve svg').getBoundingClientRect().right <= window.innerWidth,
        noSideways: document.documentElement.scrollWidth <= window.innerWidth };
    });
    check(Object.values(phone).every((v) => v), 'on a phone the console, the answer and the curve come first, the files ' +
      'folded; the picture keeps its size in its own scroller, with a hint; nothing scrolls sideways: ' + JSON.stringify(phone));
    // A tap shows a square's value, as hovering does.
    await page.$eval('#picture', (box) => box.scrollIntoView());
    const square = await page.$eval('#picture svg g.hinton rect:has(title)', (r) => {
      const box = r.getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2, title: r.querySelector('title').textContent };
    });
    await page.$eval('#picture-readout', (e) => { e.textContent = ''; });
    await page.touchscreen.tap(square.x, square.y);
    check(await page.$eval('#picture-readout', (e) => e.textContent) === square.title, 'a tap shows a square\'s value');
    await accessible(page, 'on a phone');
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(artifactsDir, 'page-phone.png') });
    await page.screenshot({ path: path.join(artifactsDir, 'page-phone-full.png'), fullPage: true });
    await page.setViewport({ width: 1024, height: 768 });
    // Keyboard only: Enter on "Start again" starts a new run.
    await page.focus('#restart');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('Please enter the filename'));
    check(await page.$eval('#run-status', (e) => e.textContent) === 'running', 'Enter started a new run');
  }
  await page.close();
}

// The curve of char123.net (25 cycles): the exact error of the cycle under
// the pointer, under a finger and at the keyboard's marker; the stopping
// error's line; a second run of the same network over the first, fainter.
async function curveChecks(page, points) {
  check(points === 25 && await page.$$eval('#curve circle.point', (dots) => dots.length) === 25,
    'char123.net gives 25 points');
  check(await page.$$eval('#curve line.stopping', (lines) => lines.length) === 1, 'a line at the stopping error');
  const at = async (cycle) => page.$eval('#curve svg', (svg, k) => {
    const dot = svg.querySelectorAll('circle.point')[k - 1].getBoundingClientRect();
    return { x: dot.x + dot.width / 2, y: dot.y + dot.height / 2 };
  }, cycle);
  const shows = async (cycle) => {
    const [text, error] = await page.evaluate((k) => [document.getElementById('curve-readout').textContent,
      run.errors[k - 1]], cycle);
    return text === `cycle ${cycle}: error ${error.toFixed(6)} (exactly ${error.toPrecision(9)})`;
  };
  let where = await at(10);
  await page.mouse.move(where.x, where.y);
  check(await shows(10), 'the pointer over cycle 10 shows its error');
  where = await at(17);
  await page.touchscreen.tap(where.x, where.y);
  check(await shows(17), 'a tap on cycle 17 shows its error');
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowLeft');
  check(await shows(24), 'End then the left arrow show cycle 24');
  await page.mouse.move(0, 0);

  await page.click('#restart');
  for (const answer of ['char123.net', 'n', 'n']) {
    await page.keyboard.type(answer);
    await page.keyboard.press('Enter');
  }
  await waitForEnd(page, 60);
  const earlier = () => page.$eval('#curve svg', (svg) => [Number(svg.dataset.points), Number(svg.dataset.earlier),
    svg.querySelectorAll('polyline.earlier').length]);
  const second = await earlier();
  check(second[0] > 0 && second[1] === 1 && second[2] === 1, 'the first run stays drawn under the second: ' + second);
  await page.screenshot({ path: path.join(artifactsDir, 'curve-char123.png') });
  await page.click('#clear-curves');
  check((await earlier())[1] === 0, 'cleared, the earlier run is gone');
}

// An answer pasted at once, far longer than any file name, is read in time
// linear in its length and refused as the console program refuses it; the
// read bytes reach the page in a few messages, not one a byte.
async function longAnswers(browser, server) {
  const model = fs.readFileSync(path.join(transcriptsDir, 'fatal_file_name_too_long', 'expected.out'), 'latin1');
  for (const length of [4096, 100000]) {
    console.log(`an answer of ${length} characters pasted at once`);
    const page = await openPage(browser, server, false);
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('Please enter'));
    const started = Date.now();
    await page.$eval('#answer', (field, n) => { field.value = 'n'.repeat(n); }, length);
    await page.click('#answer-form button[type=submit]');
    await waitForEnd(page, 60).catch(() => check(false, 'the run never ended'));
    const seconds = (Date.now() - started) / 1000;
    check(await consoleOut(page) === model.replace('10000 characters', `${length} characters`),
      'refused as the console program refuses it');
    const echoes = await page.evaluate(() => [window.workerMessages.echo,
      document.querySelector('#console span.typed').textContent.length]);
    // The program stops reading at the first character past the longest name
    // (4,095), as the console program does; what it read is what is echoed.
    check(echoes[0] <= 2 && echoes[1] === Math.min(length, 4096),
      `the answer echoed in ${echoes[0]} messages, ${echoes[1]} characters`);
    console.log(`  refused after ${seconds.toFixed(2)} s`);
    await page.close();
  }
}

// Stop ends the run at once, as ^C ends the console program: once during a
// 10,000-cycle run, at the first progress line the page shows, and once with
// Control-C in the answer field at a prompt. The page can start again.
async function stopping(browser, server) {
  console.log('Stop during training, and Control-C at a prompt');
  const caseDir = path.join(transcriptsDir, 'not_learnt');
  const expected = fs.readFileSync(path.join(caseDir, 'expected.out'), 'latin1');
  const page = await openPage(browser, server, false);
  const picker = await page.$('#file-picker');
  await picker.uploadFile(...['two_hidden.net', 'start.wts'].map((name) => path.join(caseDir, 'files', name)));
  for (const name of ['two_hidden.net', 'start.wts']) await waitForListed(page, name);
  await page.evaluate(() => {
    const pane = document.getElementById('console');
    new MutationObserver((changes, observer) => {
      if (pane.textContent.includes('Number of Cycles')) {
        observer.disconnect();
        document.getElementById('stop').click();
      }
    }).observe(pane, { childList: true, subtree: true, characterData: true });
  });
  for (const answer of ['two_hidden.net', 'y', 'start.wts']) {
    await page.keyboard.type(answer);
    await page.keyboard.press('Enter');
  }
  await waitForEnd(page, 60);
  const stopped = await page.evaluate(() => ({ status: document.getElementById('run-status').textContent,
    text: document.getElementById('console').textContent, stop: document.getElementById('stop').disabled,
    points: Number(document.querySelector('#curve svg').dataset.points) }));
  const out = await consoleOut(page);
  check(stopped.status === 'The run was stopped.' && stopped.stop && stopped.text.endsWith('^C\nThe run was stopped.\n'),
    'Stop ends the run and says so: ' + JSON.stringify(stopped.status));
  check(expected.startsWith(out) && out.includes('Number of Cycles') && !out.includes('Training stopped at'),
    `the run ended mid-training, its text the console program's so far (${stopped.points} cycles drawn)`);
  await page.screenshot({ path: path.join(artifactsDir, 'stopped.png') });

  await page.click('#restart');
  await page.waitForFunction(() => document.getElementById('console').textContent.includes('Please enter the filename'));
  await page.focus('#answer');
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await waitForEnd(page, 10);
  check(await page.$eval('#console', (pane) => pane.textContent.endsWith('filename where the data is stored: ^C\nThe run was stopped.\n')),
    'Control-C in the answer field stops the run at its prompt');
  check(await page.evaluate(() => window.liveBlobUrls.size) === 0, 'the stopped runs\' engine scripts are released');

  // Each run's engine script is released with its run.
  for (let k = 0; k < 12; ++k) await page.click('#restart');
  await page.waitForFunction(() => document.getElementById('console').textContent.includes('Please enter the filename'));
  check(await page.evaluate(() => window.liveBlobUrls.size) === 1, 'after 12 restarts one engine script is alive, not 13');
  // The page's policy refuses a script from anywhere else.
  await page.evaluate((port) => {
    const script = document.createElement('script');
    script.src = `http://127.0.0.1:${port}/page.js`;
    document.body.append(script);
  }, server.address().port);
  await page.waitForFunction(() => window.cspViolations.length > 0, { timeout: 5000 }).catch(() => {});
  check(await page.evaluate(() => window.cspViolations.some((v) => v.startsWith('script-src'))),
    'the Content-Security-Policy refuses a script from elsewhere');
  await page.close();
}

// The rate/momentum heat map, computed in three workers: its CSV is the one
// in tests/tool/sweep_xor_page.csv, which the tool's own test keeps equal to
// `kernotool sweep --csv` of the native build for the same network and grid;
// the cells drawn carry those rows; the progress bar reaches its end; values
// show on hover, on a tap and from the keyboard; Cancel ends every worker.
// The default grid's time with a worker a core and with one is printed.
async function heatMap(browser) {
  console.log('the rate/momentum heat map');
  const tests = path.join(__dirname, '..', 'tests', 'tool');
  const golden = fs.readFileSync(path.join(tests, 'sweep_xor_page.csv'), 'latin1');
  const [, seeds, , rates, , momenta] = fs.readFileSync(path.join(tests, 'sweep_xor_page.args'), 'latin1').trim().split(/\s+/);
  const page = await openPage(browser, null, false);
  await page.setViewport({ width: 1024, height: 900 });
  const fill = (id, value) => page.$eval('#' + id, (field, text) => { field.value = text; }, value);
  const defaults = await page.evaluate(() => ['rates', 'momenta', 'seeds'].map((k) => document.getElementById('heatmap-' + k).value));
  const finished = (seconds) => page.waitForFunction(() =>
    /^(Done|Not computed)/.test(document.getElementById('heatmap-status').textContent), { timeout: seconds * 1000 });
  await page.select('#heatmap-network', 'xor.net');
  await fill('heatmap-seeds', seeds);
  await fill('heatmap-rates', rates);
  await fill('heatmap-momenta', momenta);
  await fill('heatmap-workers', '3');
  const before = await page.evaluate(() => window.liveWorkers);
  // A rate the tool refuses: said in its words, the workers ended.
  await fill('heatmap-rates', '0,1');
  await page.click('#heatmap-compute');
  await finished(60);
  const refused = await page.evaluate(() => [document.getElementById('heatmap-status').textContent, window.liveWorkers]);
  check(refused[0] === 'Not computed: kernotool sweep says: --rate takes a rate, a list R1,R2,... or A:B:N ' +
    '(N values from A to B), each above 0 and at most 16, at most 200 of them' && refused[1] === before,
    'a refused rate is said as the tool says it: ' + JSON.stringify(refused));
  // A definition without targets: the tool's own message.
  await fill('heatmap-rates', rates);
  await page.select('#heatmap-network', 'xor_test.net');
  await page.click('#heatmap-compute');
  await finished(60);
  const untrained = await page.$eval('#heatmap-status', (e) => e.textContent);
  check(untrained === 'Not computed: kernotool sweep says: xor_test.net: the type word is not "train", so there is ' +
    'nothing to train', 'a definition without targets is refused in the tool\'s words: ' + untrained);
  await page.select('#heatmap-network', 'xor.net');
  await page.click('#heatmap-compute');
  await finished(120);
  const map = await page.evaluate(() => {
    const bar = document.getElementById('heatmap-progress');
    const cells = [...document.querySelectorAll('#heatmap rect.cell')];
    return { csv: kernoHeatMap.csv(), status: document.getElementById('heatmap-status').textContent,
      now: bar.getAttribute('aria-valuenow'), max: bar.getAttribute('aria-valuemax'),
      width: bar.querySelector('.heatmap-bar').style.width,
      workers: new Set(cells.map((c) => c.dataset.worker)).size,
      titles: cells.map((c) => c.querySelector('title').textContent),
      legend: document.getElementById('heatmap-legend').textContent };
  });
  check(map.csv === golden, 'the heat map\'s CSV is kernotool sweep\'s\n--- page\n' + map.csv + '--- tool\n' + golden);
  check(map.workers >= 2, `the cells came from ${map.workers} workers, asked for 3: ` + map.status);
  const rows = golden.trim().split('\n').slice(1).map((row) => row.split(','));
  const runs = rows.reduce((sum, row) => sum + Number(row[2]), 0);
  check(map.now === String(runs) && map.max === String(runs) && map.width === '100%',
    `the progress bar reaches its end: ${map.now} of ${map.max}, ${map.width}`);
  check(JSON.stringify(map.titles) === JSON.stringify(rows.map(([rate, momentum, n, learnt, , median]) =>
    `rate ${rate}, momentum ${momentum}: ${learnt} of ${n} learnt, ` + (learnt === '0' ? 'none learnt' : `median ${median} cycles`))),
  'each cell drawn tells its row: ' + JSON.stringify(map.titles));
  const gridRates = [...new Set(rows.map((row) => row[0]))].join(', ');
  check(map.legend.includes(`learning rate ${gridRates} (across)`) && map.legend.includes('rate 0.5 and momentum 0.9') &&
    map.legend.includes('outlined'), 'the legend names the grid and kerno\'s own values: ' + map.legend);
  check(await page.evaluate(() => window.liveWorkers) === before && await page.evaluate(() => window.liveBlobUrls.size) === 1,
    'done, the heat map\'s workers are ended and their script released');
  // Hover, tap and keyboard show a cell's figures.
  const cellAt = (k) => page.$$eval('#heatmap rect.cell', (cells, at) => {
    const box = cells[at].getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, title: cells[at].querySelector('title').textContent };
  }, k);
  const shown = () => page.$eval('#heatmap-readout', (e) => e.textContent);
  await page.$eval('#heatmap', (box) => box.scrollIntoView());
  let cell = await cellAt(5);
  await page.mouse.move(cell.x, cell.y);
  check(await shown() === cell.title, 'hovering shows a cell\'s figures');
  await page.focus('#heatmap');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowUp');
  check(await shown() === map.titles[1 + rates.split(':')[2] * 1], 'the arrow keys step across the rates and up the momenta');
  await (await page.$('#heatmap-section')).screenshot({ path: path.join(artifactsDir, 'heatmap.png') });
  // The accessibility checker itself reads the page's style sheet, which
  // the policy refuses from file://: the policy is checked before it runs.
  check(await page.evaluate(() => window.cspViolations.length) === 0, 'no policy violation computing the heat map');
  await accessible(page, 'with the heat map drawn');
  await toPhone(page);
  await page.$eval('#heatmap', (box) => box.scrollIntoView());
  const phone = await page.evaluate(() => {
    const box = document.getElementById('heatmap');
    const top = (id) => document.getElementById(id).getBoundingClientRect().top;
    return { last: ['console-section', 'curve-section', 'editor-section', 'files-section', 'picture-section']
      .every((id) => top(id) < top('heatmap-section')),
      noSideways: document.documentElement.scrollWidth <= window.innerWidth,
      fitsOrHints: box.scrollWidth <= box.clientWidth + 1 || !document.getElementById('heatmap-hint').hidden,
      controls: document.getElementById('heatmap-cancel').getBoundingClientRect().right <= window.innerWidth };
  });
  check(Object.values(phone).every((v) => v), 'on a phone the heat map comes last, and fits or scrolls in its box with a hint: ' + JSON.stringify(phone));
  cell = await cellAt(0);
  await page.$eval('#heatmap-readout', (e) => { e.textContent = ''; });
  await page.touchscreen.tap(cell.x, cell.y);
  check(await shown() === cell.title, 'a tap shows a cell\'s figures');
  await page.screenshot({ path: path.join(artifactsDir, 'heatmap-phone.png') });
  await accessible(page, 'the heat map on a phone');
  const axeViolations = await page.evaluate(() => window.cspViolations.length);
  await page.setViewport({ width: 1024, height: 900 });

  // The default grid, once with a worker a core, once with one worker.
  await fill('heatmap-seeds', defaults[2]);
  await fill('heatmap-rates', defaults[0]);
  await fill('heatmap-momenta', defaults[1]);
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  const times = [];
  for (const workers of [cores, 1]) {
    await fill('heatmap-workers', String(workers));
    await page.click('#heatmap-compute');
    await finished(600);
    times.push(await page.$eval('#heatmap-status', (e) => e.textContent));
  }
  console.log(`  the default grid (${defaults.join(' ')}) of xor.net: ${times[0]} / ${times[1]}`);
  check(times.every((t) => t.startsWith('Done')), 'the default grid is computed: ' + times);

  // Cancel, once the first runs are in: every worker ends, nothing more comes.
  await fill('heatmap-workers', '2');
  await page.click('#heatmap-compute');
  await page.waitForFunction(() => Number(document.getElementById('heatmap-progress').getAttribute('aria-valuenow')) > 0,
    { timeout: 60000 });
  await page.click('#heatmap-cancel');
  const cancelled = await page.evaluate(() => [window.workerMessages['sweep-runs'] || 0, window.workerMessages['sweep-cell'] || 0]);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const after = await page.evaluate(() => ({ messages: [window.workerMessages['sweep-runs'] || 0, window.workerMessages['sweep-cell'] || 0],
    live: window.liveWorkers, urls: window.liveBlobUrls.size, status: document.getElementById('heatmap-status').textContent,
    computeEnabled: !document.getElementById('heatmap-compute').disabled,
    pending: document.querySelectorAll('#heatmap rect.cell.pending').length }));
  check(JSON.stringify(after.messages) === JSON.stringify(cancelled) && after.live === before && after.urls === 1 &&
    after.status.startsWith('Cancelled after') && after.computeEnabled && after.pending > 0,
    'Cancel ends every worker: nothing more comes, the cells not done are left blank: ' + JSON.stringify(after));
  const violations = await page.evaluate(() => window.cspViolations);
  check(violations.length === axeViolations, 'no policy violation computing the default grid and cancelling: ' + violations);
  await page.close();
}

// The programs built for node beside the page, run in a folder of their own.
function runNode(program, args, folder, input) {
  return childProcess.spawnSync('node', [path.join(pageDir, '..', program), ...args], { cwd: folder,
    input, encoding: 'latin1', env: { ...process.env, KERNO_NO_PAUSE: '1' } }).stdout;
}

// The editor's round trip: open a file, edit it, the checker's findings on the
// lines kernotool check names, in its words; save under a new name, train from
// it (the console text is the console program's for that file), reload: the
// file is still there, until "Forget my files".
async function editorRoundTrip(browser, server) {
  console.log('the editor: open, edit, check, save, train, reload');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kerno-editor-'));
  const page = await openPage(browser, server, false);
  await page.setViewport({ width: 1024, height: 1100 });
  const original = fs.readFileSync(path.join(examplesDir, 'char123.net'), 'latin1');
  await page.evaluate(() => [...document.querySelectorAll('#file-list button')]
    .find((b) => b.textContent === 'char123.net').click());
  const opened = await page.evaluate(() => [document.getElementById('editor-text').value,
    document.querySelectorAll('#editor-gutter span').length]);
  check(opened[0] === original && opened[1] === original.split('\n').length, 'char123.net opens with its line numbers');

  const findings = async () => page.$$eval('#editor-findings li', (items) => items.map((i) => i.textContent));
  const marked = async () => page.$$eval('#editor-marks span.problem', (marks) => marks.map((m) => Number(m.dataset.line)));
  const editorBytes = async () => page.evaluate(() => latin1Text(editorToBytes()));
  // The checker's lines for the editor's text, and kernotool check's for the same bytes.
  const compare = async (name, what) => {
    fs.writeFileSync(path.join(folder, name), await editorBytes(), 'latin1');
    const expected = runNode('kernotool.js', ['check', name], folder).split('\n')
      .filter((line) => line !== '' && !/problems? found$/.test(line));
    await page.waitForFunction((lines) => JSON.stringify([...document.querySelectorAll('#editor-findings li')]
      .map((i) => i.textContent)) === JSON.stringify(lines), { timeout: 10000 }, expected).catch(() => {});
    const shown = await findings();
    check(JSON.stringify(shown) === JSON.stringify(expected), `${what}: the findings are kernotool check's\n` +
      JSON.stringify(shown) + '\n' + JSON.stringify(expected));
    const lines = [...new Set(expected.map((l) => /^[^:]+:(\d+):\d+: (?!note: )/.exec(l)).filter(Boolean).map((m) => Number(m[1])))];
    check(JSON.stringify(await marked()) === JSON.stringify(lines), `${what}: marks beside lines ${lines}`);
    return lines;
  };
  // Typed as a student types: an "x" on line 8, before its second value.
  const typeAt = async (line, column, keys) => {
    await page.evaluate((l, c) => goToLine(l, c), line, column);
    for (const key of keys) {
      if (key.length === 1) await page.keyboard.type(key); else await page.keyboard.press(key);
    }
  };
  await typeAt(8, 3, ['x']);
  const lines = await compare('char123.net', 'a typo');
  check(lines.length > 0 && lines[0] === 8, 'the typo is found on line 8');
  await page.screenshot({ path: path.join(artifactsDir, 'editor-findings.png') });
  await accessible(page, 'editing, with findings');
  await typeAt(8, 4, ['Backspace']);
  check((await compare('char123.net', 'mended')).length === 0, 'mended, nothing is marked');
  // Example 4 becomes a two: saved as mine.net and trained from.
  await typeAt(46, 1, ['Delete', 'Delete', 'Delete', '0', ' ', '1']);
  await page.$eval('#editor-name', (field) => { field.value = ''; });
  await page.type('#editor-name', 'mine.net');
  await page.click('#editor-save');
  const edited = await editorBytes();
  check(edited.split('\n')[45] === '0 1 0', 'line 46 edited: ' + JSON.stringify(edited.split('\n')[45]));
  fs.writeFileSync(path.join(folder, 'mine.net'), edited, 'latin1');
  fs.copyFileSync(path.join(examplesDir, 'char123.wts'), path.join(folder, 'char123.wts'));
  const answers = ['mine.net', 'y', 'char123.wts', 'n'];
  const expectedOut = runNode('kerno.js', [], folder, answers.join('\n') + '\n');
  await page.click('#restart');
  for (const answer of answers) {
    await page.keyboard.type(answer);
    await page.keyboard.press('Enter');
  }
  await waitForEnd(page, 60);
  const out = await consoleOut(page);
  check(out === expectedOut && out.includes('Training completed'), 'trained from the edited file as the console program is\n' +
    out + '\n---\n' + expectedOut);

  await page.reload();
  await waitForListed(page, 'mine.net');
  await page.evaluate(() => [...document.querySelectorAll('#file-list button')]
    .find((b) => b.textContent === 'mine.net').click());
  check(await editorBytes() === edited, 'reloaded, mine.net is still there, as saved');
  // DOS text: CR LF line ends and a Ctrl-Z end are shown, and saved back as they were.
  const dos = '0 1\r\n2 3\r\n\x1ajunk\r\n';
  await dropFile(page, 'dos.net', Buffer.from(dos, 'latin1'));
  await waitForListed(page, 'dos.net');
  await page.evaluate(() => [...document.querySelectorAll('#file-list button')]
    .find((b) => b.textContent === 'dos.net').click());
  const shownDos = await page.evaluate(() => [document.getElementById('editor-text').value,
    document.getElementById('editor-dos').textContent]);
  check(shownDos[0] === '0 1\n2 3\n\u241ajunk\n' && shownDos[1].includes('Ctrl-Z') && shownDos[1].includes('line 3') &&
    shownDos[1].includes('CR LF'), 'CR LF and Ctrl-Z are shown: ' + JSON.stringify(shownDos));
  await page.click('#editor-save');
  check(await page.evaluate(() => latin1Text(files.get('dos.net'))) === dos, 'saved back byte for byte');
  await page.click('#forget-files');
  await page.reload();
  check(await page.$$eval('#file-list button', (buttons) => !buttons.some((b) => b.textContent === 'mine.net')),
    'forgotten, mine.net is gone after a reload');
  await page.close();
  fs.rmSync(folder, { recursive: true, force: true });
}

// ---- the lab ----

// The CPU time, in ms, of each Web Worker thread of this browser by thread
// id, from Linux's /proc (empty elsewhere): utime and stime, in ticks of
// 10 ms (USER_HZ 100).
function workerCpu(browserPid) {
  const parent = new Map();
  const stat = (file) => {
    const text = fs.readFileSync(file, 'latin1');
    return text.slice(text.lastIndexOf(')') + 2).split(' ');
  };
  for (const pid of fs.existsSync('/proc') ? fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)) : []) {
    try { parent.set(pid, stat(`/proc/${pid}/stat`)[1]); } catch (gone) { /* ended meanwhile */ }
  }
  const ours = (pid) => {
    for (let p = pid; p !== undefined && p !== '0'; p = parent.get(p)) if (p === String(browserPid)) return true;
    return false;
  };
  const threads = new Map();
  for (const pid of [...parent.keys()].filter(ours)) {
    try {
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        if (fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'latin1').trim() !== 'DedicatedWorker') continue;
        const fields = stat(`/proc/${pid}/task/${tid}/stat`);
        threads.set(tid, (Number(fields[11]) + Number(fields[12])) * 10);
      }
    } catch (gone) { /* ended meanwhile */ }
  }
  return threads;
}

// The heaviest network the program admits: 10 input, 10 hidden and 10 output
// nodes and 29 examples, its inputs and targets bits drawn by a fixed rule,
// so that it is never learnt and all 10,000 cycles run.
function heaviestDefinition() {
  let state = 2024;
  const bit = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return (state >> 16) & 1;
  };
  const rows = (count) => Array.from({ length: 29 }, () => Array.from({ length: count }, bit).join(' ')).join('\n');
  return `0 9\n10 19\n20 29\n29\ntrain\n\n${rows(10)}\n\n${rows(10)}\n`;
}

// The lab: the network of the run drawn while it trains, its pictures the
// ones `kernotool show --at` draws for the same cycles; the step-through of a
// cycle for a clicked node and a weight, `kernotool trace`'s text; the
// decision surface of xor.net; a tool run with rate 2 and momentum 0.5, the
// errors `kernotool curve` gives. And a 10,000-cycle run with the lab closed
// and one with it open, both timed and printed (never a pass or a fail);
// KERNO_PAGE_ROUNDS=5 makes it five interleaved pairs, for figures to quote.
async function labChecks(browser, server) {
  console.log('the lab: the network as it learns, a cycle step by step, a tool run, the decision surface');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kerno-lab-'));
  fs.writeFileSync(path.join(folder, 'heavy.net'), heaviestDefinition());
  for (const name of ['xor.net', 'xor.wts']) fs.copyFileSync(path.join(examplesDir, name), path.join(folder, name));
  const tool = (...args) => runNode('kernotool.js', args, folder);
  fs.writeFileSync(path.join(folder, 'heavy.wts'), tool('weights', '--seed', '2024', 'heavy.net'), 'latin1');
  const page = await openPage(browser, server, false);
  await page.setViewport({ width: 1280, height: 1000 });
  for (const name of ['heavy.net', 'heavy.wts']) {
    await dropFile(page, name, fs.readFileSync(path.join(folder, name)));
    await waitForListed(page, name);
  }
  // Every snapshot the run hands the lab and every picture the lab draws are
  // recorded, the pictures as the tool wrote them; a run can be stopped at its
  // first snapshot (at once: the picture may come only after the run ends on a
  // busy machine).
  await page.evaluate(() => {
    window.labSnapshots = [];
    window.labDrawn = [];
    window.stopAtFirstSnapshot = false;
    const draw = labPictures;
    labPictures = (message) => {
      window.labDrawn.push(message);
      draw(message);
    };
    const told = labHooks.message;
    labHooks.message = (message) => {
      told(message);
      if (message.type !== 'lab-snapshot') return;
      window.labSnapshots.push(message.cycle);
      if (window.stopAtFirstSnapshot && !message.last) {
        window.stopAtFirstSnapshot = false;
        document.getElementById('stop').click();
      }
    };
  });
  const train = async (answers, labOpen) => {
    await page.click('#restart');
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('Please enter'));
    if (await page.evaluate(() => lab.open) !== labOpen) await page.click('#open-lab');
    await page.evaluate(() => { window.labDrawn = []; window.labSnapshots = []; });
    await page.focus('#answer');
    for (const answer of answers) {
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
    }
  };
  const heavy = ['heavy.net', 'y', 'heavy.wts'];
  const trained = () => page.waitForFunction(() => lab.training !== null, { timeout: 120000 });

  // The open lab with the keyboard: Tab from "Start again" reaches its button.
  await page.focus('#restart');
  await page.keyboard.press('Tab');
  check(await page.evaluate(() => document.activeElement.id) === 'open-lab', 'Tab reaches "Open the lab"');
  await page.keyboard.press('Enter');
  check(await page.evaluate(() => lab.open && !document.getElementById('lab-section').hidden &&
    document.getElementById('open-lab').getAttribute('aria-expanded') === 'true'), 'Enter opens the lab');
  await page.waitForFunction(() => lab.ready, { timeout: 60000 });

  // During a run: a screenshot as soon as the first picture is drawn.
  await train(heavy, true);
  await page.waitForFunction(() => window.labDrawn.length > 0, { timeout: 60000 });
  await page.screenshot({ path: path.join(artifactsDir, 'lab-during-run.png') });
  const duringRun = await page.evaluate(() => !lab.snapshot.last);
  console.log(`  lab-during-run.png ${duringRun ? 'taken while training ran' : 'taken after training ended'}`);
  await trained();
  const lastDrawn = () => page.waitForFunction(() => lab.pictures !== null && lab.pictures.cycle === lab.snapshot.cycle,
    { timeout: 60000 });
  await lastDrawn();
  // Handed over while training ran: more than one snapshot before the last
  // cycle, in order, and the last (the run's own clock spaces them, so a busy
  // machine gives more of them, not fewer). Drawn: the newest of them whenever
  // the page has shown the picture before, at least one while training ran;
  // each the picture kernotool show --at draws.
  const snapshots = await page.evaluate(() => window.labSnapshots);
  check(snapshots.filter((c) => c < 10000).length > 1 && snapshots[snapshots.length - 1] === 10000 &&
    snapshots.every((c, k) => k === 0 || c > snapshots[k - 1]), 'snapshots while the network trains: ' + snapshots);
  const drawn = await page.evaluate(() => window.labDrawn.map((m) => ({ cycle: m.cycle, diagram: m.diagram })));
  const cycles = drawn.map((d) => d.cycle);
  const before = cycles.filter((c) => c < 10000);
  check(before.length > 0 && cycles[cycles.length - 1] === 10000 &&
    cycles.every((c, k) => (k === 0 || c >= cycles[k - 1]) && snapshots.includes(c)),
    'the diagram is drawn while the network trains, from its snapshots: ' + cycles);
  for (const d of [drawn[Math.floor(before.length / 2)], drawn[drawn.length - 1]]) {
    const expected = tool('show', 'heavy.net', 'heavy.wts', '--at', String(d.cycle), '--diagram', '-');
    check(d.diagram === expected, `the diagram after cycle ${d.cycle} is kernotool show --at ${d.cycle}'s\n` +
      d.diagram.slice(0, 400) + '\n---\n' + expected.slice(0, 400));
  }
  await page.select('#lab-example', '3');
  await page.waitForFunction(() => lab.pictures.diagram.includes('example 3, hidden'));
  check(await page.evaluate(() => lab.pictures.diagram) === tool('show', 'heavy.net', 'heavy.wts', '--at', '10000',
    '--example', '3', '--diagram', '-'), 'the diagram of example 3 is kernotool show --example 3\'s');

  // A node by the keyboard, after training: the last cycle, trained to from the start.
  const stepTo = async (title) => {
    const index = await page.evaluate((t) => labParts().findIndex((p) => labWhat(p).title.startsWith(t)), title);
    await page.focus('#lab-diagram');
    await page.evaluate((k) => { lab.stepped = k - 1; }, index);
    await page.keyboard.press('ArrowRight');
    return index;
  };
  await stepTo('example 3, hidden 12');
  check((await page.$eval('#lab-diagram-readout', (e) => e.textContent)).startsWith('example 3, hidden 12 = '),
    'the arrow keys read out a node\'s value');
  await page.keyboard.press('Enter');
  const traced = async () => {
    await page.waitForFunction(() => lab.traced !== null && lab.traced.request === lab.traceAsked, { timeout: 60000 });
    return page.evaluate(() => lab.traced);
  };
  let trace = await traced();
  check(trace.text !== '' && trace.text === tool('trace', 'heavy.net', 'heavy.wts', '--cycle', '10000', '--node', '12',
    '--example', '3'), 'the step-through of hidden node 12 is kernotool trace --cycle 10000 --node 12 --example 3\'s\n' +
    trace.text.slice(0, 300) + trace.why);

  // A tool run with another rate and momentum, from the keyboard.
  await page.$eval('#lab-rate', (field) => { field.value = ''; });
  await page.type('#lab-rate', '2');
  await page.$eval('#lab-momentum', (field) => { field.value = ''; });
  await page.type('#lab-momentum', '0.5');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => lab.toolRuns.length === 1, { timeout: 60000 });
  const toolRun = await page.evaluate(() => ({ errors: lab.toolRuns[0].errors, label: lab.toolRuns[0].label,
    listed: document.getElementById('lab-tool-runs').textContent,
    drawn: document.querySelectorAll('#curve polyline.tool-run').length,
    labelled: document.querySelector('#curve text.tool-run-label').textContent }));
  const csv = tool('curve', 'heavy.net', 'heavy.wts', '--rate', '2', '--momentum', '0.5', '--csv', '-')
    .split('\n').filter((line) => /^\d+,/.test(line)).map((line) => Math.fround(Number(line.split(',')[1])));
  check(csv.length > 0 && toolRun.errors.length === csv.length && toolRun.errors.every((e, k) => e === csv[k]),
    `the tool run's ${toolRun.errors.length} errors are kernotool curve --rate 2 --momentum 0.5's ${csv.length}`);
  check(toolRun.drawn === 1 && toolRun.labelled === 'rate 2, momentum 0.5' &&
    toolRun.listed.includes('rate 2, momentum 0.5 (kerno trains with 0.5 and 0.9)'),
    'its curve is drawn over the program\'s, labelled with its values and kerno\'s: ' + JSON.stringify(toolRun.listed));
  await page.$eval('#lab-rate', (field) => { field.value = '20'; });
  await page.click('#lab-tool-run');
  await page.waitForFunction(() => /refuses/.test(document.getElementById('lab-status').textContent));
  check(await page.$eval('#lab-status', (e) => e.textContent) ===
    'The tool refuses: --rate takes a number above 0 and at most 16 (kerno: 0.5).', 'rate 20 is refused in the tool\'s words');
  await page.screenshot({ path: path.join(artifactsDir, 'lab-tool-run.png'), fullPage: true });
  await accessible(page, 'with the lab open, a step-through and a tool run shown');

  // A weight, clicked, in a run stopped at its first snapshot: the next cycle,
  // from the run's own snapshot.
  await page.evaluate(() => { window.stopAtFirstSnapshot = true; });
  await train(heavy, true);
  await waitForEnd(page, 60);
  const stoppedAt = await page.evaluate(() => lab.snapshot.cycle);
  await page.waitForFunction(() => lab.pictures !== null);
  // Dispatched on the link itself: a real click at its middle may land on a crossing link.
  await page.evaluate(() => labParts().find((p) => labWhat(p).title.startsWith('w[15][22]'))
    .dispatchEvent(new MouseEvent('click', { bubbles: true })));
  trace = await traced();
  check(stoppedAt < 10000 && trace.text === tool('trace', 'heavy.net', 'heavy.wts', '--cycle', String(stoppedAt + 1),
    '--weight', '15-22'), `the step-through of w[15][22] in a run stopped after cycle ${stoppedAt} is kernotool trace ` +
    `--cycle ${stoppedAt + 1} --weight 15-22's\n` + trace.text.slice(0, 300) + trace.why);

  // On a phone the console, the answer and the curve still come first.
  await toPhone(page);
  const phone = await page.evaluate(() => {
    const top = (id) => document.getElementById(id).getBoundingClientRect().top;
    return { order: top('console') < top('answer') && top('answer') < top('curve') && top('curve') < top('lab-section'),
      noSideways: document.documentElement.scrollWidth <= window.innerWidth };
  });
  check(phone.order && phone.noSideways, 'on a phone the lab comes after the console, the answer and the curve: ' +
    JSON.stringify(phone));
  await accessible(page, 'with the lab open on a phone');
  await page.$eval('#lab-section', (e) => e.scrollIntoView());
  await page.screenshot({ path: path.join(artifactsDir, 'lab-phone.png') });
  await page.setViewport({ width: 1280, height: 1000 });

  // The decision surface of xor.net, drawn as it learns and at the end.
  await train(['xor.net', 'y', 'xor.wts'], true);
  await trained();
  await lastDrawn();
  const surfaces = await page.evaluate(() => window.labDrawn.map((m) => ({ cycle: m.cycle, surface: m.surface })));
  check(surfaces.length > 0 && surfaces.every((d) =>
    d.surface === tool('show', 'xor.net', 'xor.wts', '--at', String(d.cycle), '--surface', '-')) &&
    await page.evaluate(() => !document.getElementById('lab-surface-part').hidden),
    `the decision surface of xor.net at cycles ${surfaces.map((d) => d.cycle)}, each kernotool show --at's`);
  await page.$eval('#lab-surface-part', (e) => e.scrollIntoView());
  await page.screenshot({ path: path.join(artifactsDir, 'lab-surface-xor.png') });

  // How much the open lab slows a 10,000-cycle run: the time from the first
  // cycle's end to the last's, in interleaved runs (closed, open, ...): one
  // pair unless KERNO_PAGE_ROUNDS asks for more (each pair takes a core for
  // a few seconds, and a test run needs only that both runs complete).
  // Both the run's time as its worker's clock measures it and the CPU time of
  // the run's worker thread (the worker whose CPU time grew most while it
  // trained): on a shared machine the first also counts waiting for a core.
  const times = { closed: [], open: [] }, cpu = { closed: [], open: [] };
  const browserPid = browser.process().pid;
  const rounds = Math.max(1, Math.floor(Number(process.env.KERNO_PAGE_ROUNDS)) || 1);
  for (let round = 0; round < rounds; ++round) {
    for (const open of [false, true]) {
      await train(heavy.slice(0, 2), open);
      const before = workerCpu(browserPid);
      await page.keyboard.type(heavy[2]);
      await page.keyboard.press('Enter');
      await trained();
      const after = workerCpu(browserPid);
      const run = await page.evaluate(() => lab.training);
      check(run.cycles === 10000 && run.ms > 0 && run.labOpen === open, 'a timed run: ' + JSON.stringify(run));
      times[open ? 'open' : 'closed'].push(run.ms);
      const grown = [...after].map(([tid, ms]) => ms - (before.get(tid) || 0));
      if (grown.length > 0) cpu[open ? 'open' : 'closed'].push(Math.max(...grown));
    }
  }
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const figures = (what, list) => `${what}: lab closed ${list.closed.map((t) => t.toFixed(0)).join(', ')} ms, ` +
    `open ${list.open.map((t) => t.toFixed(0)).join(', ')} ms; medians ${median(list.closed).toFixed(0)} and ` +
    `${median(list.open).toFixed(0)} ms, open/closed ${(median(list.open) / median(list.closed)).toFixed(3)}`;
  console.log('  10,000 cycles of the heaviest network, interleaved runs, ' + figures('time', times));
  if (cpu.closed.length > 0 && cpu.open.length > 0) {
    console.log('  the same runs, ' + figures('CPU time of the run\'s worker', cpu));
  }
  // The accessibility checker's own script (injected by the test, "pptr:")
  // makes requests the policy refuses; the page makes none.
  const violations = await page.evaluate(() => window.cspViolations.filter((v) => !/ from pptr/.test(v)));
  check(violations.length === 0, 'no policy violation in the lab: ' + JSON.stringify(violations));
  await page.close();
  fs.rmSync(folder, { recursive: true, force: true });
}

// The tutorial from the console's link in beginner mode, beside the console;
// the manual's chapter from the program's advice when a network does not
// learn, with its pictures loaded under the page's policy.
async function documents(browser, server, served) {
  console.log('the tutorial and the manual from the console\'s links' + (served ? ', served' : ''));
  const page = await openPage(browser, server, served);
  await page.setViewport({ width: 1280, height: 900 });
  await page.click('#beginner');
  await page.waitForSelector('#console a.doc-link[data-doc="tutorial"]', { timeout: 10000 });
  await page.click('#console a.doc-link[data-doc="tutorial"]');
  const tutorial = await page.evaluate(() => {
    const heading = document.querySelector('#tutorial-doc h1');
    const docs = document.getElementById('docs-section').getBoundingClientRect();
    const consoleBox = document.getElementById('console').getBoundingClientRect();
    return { shown: !document.getElementById('docs-section').hidden && !document.getElementById('tutorial-doc').hidden,
      heading: heading && heading.textContent, sections: document.querySelectorAll('#tutorial-doc h2').length,
      beside: docs.left >= consoleBox.right && docs.top < consoleBox.bottom };
  });
  check(tutorial.shown && tutorial.heading === 'THE KERNO V1.2 -- A FIRST SESSION' && tutorial.sections >= 4 && tutorial.beside,
    'the tutorial opens beside the console from its link: ' + JSON.stringify(tutorial));
  await page.screenshot({ path: path.join(artifactsDir, 'tutorial-beside-console' + (served ? '-served' : '') + '.png') });
  // The manual's chapter, from the words the program prints when a network does not learn.
  await page.evaluate(() => appendConsole('Please refer to the manual for help on getting a network to\n', 'out'));
  await page.click('#console a.doc-link[data-doc="manual"]');
  await page.waitForFunction(() => [...document.querySelectorAll('#manual-doc img')].every((i) => i.complete));
  const manual = await page.evaluate(() => {
    const pane = document.getElementById('docs-pane').getBoundingClientRect();
    const chapter = document.getElementById('manual-7-when-a-network-does-not-learn').getBoundingClientRect();
    return { shown: !document.getElementById('manual-doc').hidden, atTop: Math.abs(chapter.top - pane.top) < 40,
      pictures: [...document.querySelectorAll('#manual-doc img')].map((i) => i.naturalWidth) };
  });
  check(manual.shown && manual.atTop && manual.pictures.length === manualPictures && manual.pictures.every((w) => w > 0),
    'the manual opens at its chapter on networks that do not learn, its pictures drawn: ' + JSON.stringify(manual));
  check(await page.evaluate(() => window.cspViolations.length) === 0, 'no policy violation reading');
  await accessible(page, 'reading the manual');
  await toPhone(page);
  const hints = await page.$$eval('#manual-doc .picture-scroller', (boxes) => boxes.map((box) =>
    box.scrollWidth <= box.clientWidth + 1 || !box.previousElementSibling.hidden));
  check(hints.length === manualPictures && hints.every((h) => h), 'on a phone each of the manual\'s pictures fits or says it scrolls');
  await page.close();
}

// The heaviest network the program admits (10 input, 10 hidden and 10 output
// nodes, 29 examples of real-valued inputs and 0/1 targets, and starting
// weights, all from a fixed generator), trained for its 10,000 cycles in the
// page twice: with the engine built with WebAssembly SIMD (the pair cycle),
// and with the one built without, which the page loads where
// WebAssembly.validate refuses SIMD (made to here). Both must print the same
// text, to the bit of every error; the time from the answer that starts the
// training to its last line is printed, for the benchmark (it never decides a
// pass: the machine may be shared).
function heaviestNetwork() {
  let state = 20261217;
  const next = () => { state = (state * 1103515245 + 12345) % 2147483648; return state / 2147483648; };
  const value = () => (Math.floor(next() * 2001) - 1000) / 1000;
  let definition = '0 9\n10 19\n20 29\n29\ntrain\n\n';
  for (let e = 0; e < 29; ++e) {
    definition += Array.from({ length: 10 }, () => value().toFixed(3)).join(' ') + '\n' +
      Array.from({ length: 10 }, () => (next() < 0.5 ? 0 : 1)).join(' ') + '\n\n';
  }
  const weights = Array.from({ length: 200 }, () => value().toFixed(6)).join(' ') + '\n';
  return { definition: Buffer.from(definition), weights: Buffer.from(weights) };
}

async function heaviestRun(browser, server) {
  const { definition, weights } = heaviestNetwork();
  const texts = [];
  for (const simd of [true, false]) {
    console.log(`the heaviest network, 10000 cycles, ${simd ? 'with' : 'without'} WebAssembly SIMD`);
    const page = await browser.newPage();
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    await instrument(page);
    if (!simd) await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
    await page.goto('file://' + path.join(pageDir, 'index.html'));
    check(await page.evaluate(() => kernoEngineSimd) === simd,
      `the page took the engine built ${simd ? 'with' : 'without'} SIMD`);
    await dropFile(page, 'heavy.net', definition);
    await dropFile(page, 'start.wts', weights);
    for (const name of ['heavy.net', 'start.wts']) await waitForListed(page, name);
    await page.evaluate(() => {
      const pane = document.getElementById('console');
      window.trainingTimes = {};
      new MutationObserver(() => {
        const text = pane.textContent;
        if (window.trainingTimes.start === undefined && text.includes('training in progress')) {
          window.trainingTimes.start = performance.now();
        }
        if (window.trainingTimes.end === undefined && text.includes('Training stopped at')) {
          window.trainingTimes.end = performance.now();
        }
      }).observe(pane, { childList: true, subtree: true, characterData: true });
    });
    for (const answer of ['heavy.net', 'y', 'start.wts', 'n']) {
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
    }
    await waitForEnd(page, 300);
    const times = await page.evaluate(() => window.trainingTimes);
    const text = await consoleOut(page);
    check(text.includes('Training stopped at 10000 learning cycles.'), 'the heaviest network trains 10000 cycles');
    check(await page.evaluate(() => window.cspViolations.length) === 0, 'no policy violation');
    console.log(`  10000 cycles in ${Math.round(times.end - times.start)} ms (wall clock)`);
    texts.push(text);
    await page.close();
  }
  check(texts[0] === texts[1], 'with SIMD and without, the page prints the same text');
}

(async () => {
  fs.mkdirSync(artifactsDir, { recursive: true });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kerno-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--user-data-dir=' + profile],
  });
  const server = await serve(pageDir);
  try {
    // The page's size, and its load from file:// until the program's first prompt.
    const bytes = (folder) => fs.readdirSync(folder, { withFileTypes: true }).reduce((sum, entry) =>
      sum + (entry.isDirectory() ? bytes(path.join(folder, entry.name)) : fs.statSync(path.join(folder, entry.name)).size), 0);
    const loading = await browser.newPage();
    const started = Date.now();
    await loading.goto('file://' + path.join(pageDir, 'index.html'));
    await loading.waitForFunction(() => document.getElementById('console').textContent.includes('Please enter'));
    console.log(`the page: ${bytes(pageDir)} bytes (engine.js ${fs.statSync(path.join(pageDir, 'engine.js')).size}, ` +
      `engine-no-simd.js ${fs.statSync(path.join(pageDir, 'engine-no-simd.js')).size}), ` +
      `its first prompt ${Date.now() - started} ms after opening it from file://`);
    await loading.close();
    await heaviestRun(browser, server);
    for (const testCase of cases) await runCase(browser, server, testCase);
    await documents(browser, server, false);
    await documents(browser, server, true);
    await editorRoundTrip(browser, server);
    await longAnswers(browser, server);
    await stopping(browser, server);
    await labChecks(browser, server);
    await heatMap(browser);
    // The program reads a name up to a space: a browser's "trained (1).wts"
    // for a second download is listed as a name that can be typed.
    console.log('a dropped file whose name has spaces');
    const page = await browser.newPage();
    await page.goto('file://' + path.join(pageDir, 'index.html'));
    await dropFile(page, 'trained (1).wts', Buffer.from('0.5\n'));
    check(await waitForListed(page, 'trained_(1).wts').then(() => true, () => false),
      'a name with a space is listed with "_"');
    await page.close();
  } finally {
    server.close();
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failed.length === 0 ? 'all cases passed' : failed.length + ' checks failed:\n  ' + failed.join('\n  '));
  process.exit(failed.length === 0 ? 0 : 1);
})().catch((error) => {
  console.log('FAILED: ' + (error.stack || error));
  process.exit(1);
});
