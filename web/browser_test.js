// The page in a real browser: headless Chromium, driven by puppeteer-core,
// runs transcript cases of the console program through the page and checks
// the console text, the exit, the downloaded files, the curve and the picture
// against the native program's expected files. Screenshots are kept.
//   node browser_test.js PAGE_DIR TRANSCRIPTS_DIR EXAMPLES_DIR ARTIFACTS_DIR
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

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
    definition: path.join(examplesDir, 'char123.net') },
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
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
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

let failures = 0;
function check(condition, what) {
  if (!condition) {
    console.log('  FAILED: ' + what);
    failures += 1;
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

async function runCase(browser, server, testCase) {
  console.log(testCase.name + ' (' + testCase.transcript + ')');
  const caseDir = path.join(transcriptsDir, testCase.transcript);
  const downloads = path.join(artifactsDir, 'downloads', testCase.transcript);
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });

  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(testCase.served ? `http://127.0.0.1:${server.address().port}/index.html`
                                   : 'file://' + path.join(pageDir, 'index.html'));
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
          points: document.querySelectorAll('#curve circle.point').length });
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
    const final = seen.length > 0 ? seen[seen.length - 1].progress : 0;
    check(seen.length > 2 && seen.every((s) => s.points === s.progress) && seen.some((s) => s.progress < final),
      'the curve gains its point with each progress line, while training runs');
    const afterScrolling = seen.filter((s) => s.scrolledBack);
    check(afterScrolling.length > 0 && afterScrolling.every((s) => s.scrollTop === 0),
      'scrolled back to the top, the console stays there as progress lines come: ' +
      JSON.stringify(afterScrolling.map((s) => s.scrollTop)));
    await typeAnswers(answers.slice(3));
  } else {
    await typeAnswers(answers);
  }
  await page.waitForFunction(() => document.getElementById('run-status').textContent.startsWith('The run'),
    { timeout: 120000 });

  check(await page.evaluate(() => document.activeElement.id) === 'restart',
    'the focus moves to "Start again" at the end');
  const expectedOut = fs.readFileSync(path.join(caseDir, 'expected.out'), 'latin1');
  const consoleText = await page.$$eval('#console span.out', (spans) => spans.map((s) => s.textContent).join(''));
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

  // The curve: one point per progress line and one for the completing cycle.
  const progressLines = (expectedOut.match(/^Number of Cycles = /gm) || []).length;
  const completion = /^Training completed at /m.test(expectedOut) ? 1 : 0;
  const points = await page.$$eval('#curve circle.point', (dots) => dots.length);
  check(points === progressLines + completion, `${points} curve points, expected ${progressLines + completion}`);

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
    // The logarithmic axis keeps every point and says so on the axis.
    await page.click('#log-axis');
    check(await page.$$eval('#curve circle.point', (dots) => dots.length) === points &&
      await page.$eval('#curve', (e) => e.textContent.includes('error (log)')), 'the log axis redraws the curve');
  }
  if (testCase.screenshots) {
    await page.screenshot({ path: path.join(artifactsDir, 'page-1024x768.png') });
    await page.screenshot({ path: path.join(artifactsDir, 'page-1024-full.png'), fullPage: true });
    await page.setViewport({ width: 390, height: 844 });
    check(await page.evaluate(() => document.querySelector('#picture svg').getBoundingClientRect().width >= 800 &&
      document.documentElement.scrollWidth <= window.innerWidth),
      'on a phone the picture keeps its size in its own scroller, and the page does not scroll sideways');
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
    for (const testCase of cases) await runCase(browser, server, testCase);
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
  console.log(failures === 0 ? 'all cases passed' : failures + ' checks failed');
  process.exit(failures === 0 ? 0 : 1);
})().catch((error) => {
  console.log('FAILED: ' + (error.stack || error));
  process.exit(1);
});
