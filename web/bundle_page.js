// Puts the page together:
//   node bundle_page.js OUT_DIR ENGINE_JS ENGINE_NO_SIMD_JS WEB_DIR CMARK TUTORIAL MANUAL
//                       PICTURES_DIR EXAMPLE...
// The engine and the examples become plain scripts that define one variable
// each, which a page opened from file:// may load (it may not fetch files).
// The engine is built twice, with WebAssembly SIMD and without: engine.js
// holds the first and, where WebAssembly.validate refuses a SIMD instruction,
// has the second (engine-no-simd.js) loaded in its place.
// The tutorial and the manual are rendered from the repository's own text by
// cmark, here at build time, into the page itself; the manual's pictures are
// copied beside it.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const [outDir, engineFile, engineNoSimdFile, webDir, cmark, tutorialFile, manualFile, picturesDir, ...examples] =
  process.argv.slice(2);
fs.mkdirSync(path.join(outDir, 'pictures'), { recursive: true });
for (const name of ['kerno.css', 'page.js', 'editor.js', 'lab.js']) {
  fs.copyFileSync(path.join(webDir, name), path.join(outDir, name));
}
// The rate/momentum heat map.
fs.copyFileSync(path.join(webDir, 'heatmap.js'), path.join(outDir, 'heatmap.js'));
for (const name of fs.readdirSync(picturesDir).filter((n) => n.endsWith('.svg'))) {
  fs.copyFileSync(path.join(picturesDir, name), path.join(outDir, 'pictures', name));
}

// GitHub's heading anchors, which the manual's contents links use: lower
// case, punctuation dropped, blanks made "-". Each gets the document's prefix.
function anchored(html, prefix) {
  const text = (inner) => inner.replace(/<[^>]*>/g, '').replace(/&[a-z]+;/g, '');
  return html
    .replace(/<h([1-6])>([\s\S]*?)<\/h\1>/g, (all, level, inner) => {
      const slug = text(inner).toLowerCase().replace(/[^\w\- ]/g, '').replace(/ /g, '-');
      return `<h${level} id="${prefix}-${slug}">${inner}</h${level}>`;
    })
    .replace(/href="#([^"]*)"/g, `href="#${prefix}-$1"`)
    // A long line scrolls in its own box, which the keyboard can reach.
    .replace(/<(pre|table)>/g, '<$1 tabindex="0">')
    // A picture wider than the pane scrolls in a box of its own.
    .replace(/<p>(<img [^>]*>)<\/p>/g, '<div class="picture-scroller" tabindex="0">$1</div>');
}

function render(file, prefix, source) {
  return anchored(childProcess.execFileSync(cmark, ['--to', 'html'], { input: source, encoding: 'utf8' }), prefix);
}

// The tutorial is plain text whose numbered section titles ("1. WHAT ...",
// underlined) would read as list items: their numbers' dots are escaped.
const tutorialText = fs.readFileSync(tutorialFile, 'latin1')
  .replace(/^(\d+)\. (.*\n-+\n)/gm, '$1\\. $2');
const manualText = fs.readFileSync(manualFile, 'utf8');
const page = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8')
  .replace('<!-- the tutorial -->', () => render(tutorialFile, 'tutorial', tutorialText))
  .replace('<!-- the manual -->', () => render(manualFile, 'manual', manualText));
fs.writeFileSync(path.join(outDir, 'index.html'), page);

// A module of one function, i32.const 0; i8x16.splat: valid exactly where
// the browser has WebAssembly SIMD. document.write, while the page is being
// read, loads the other engine before the page's own scripts run.
const simdProbe = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0,
  65, 0, 253, 15, 11];
fs.writeFileSync(path.join(outDir, 'engine.js'),
  '// The engine and its worker, as the text of the worker\'s script, built with\n' +
  '// WebAssembly SIMD; where the browser lacks it, the one built without.\n' +
  `var kernoEngineSimd = WebAssembly.validate(new Uint8Array([${simdProbe.join(', ')}]));\n` +
  'var kernoEngineSource = kernoEngineSimd ? ' + JSON.stringify(fs.readFileSync(engineFile, 'utf8')) +
  ' : null;\n' +
  'if (!kernoEngineSimd) document.write(\'<script src="engine-no-simd.js"><\\/script>\');\n');
fs.writeFileSync(path.join(outDir, 'engine-no-simd.js'),
  '// The engine and its worker built without WebAssembly SIMD (see engine.js).\n' +
  'var kernoEngineSource = ' + JSON.stringify(fs.readFileSync(engineNoSimdFile, 'utf8')) + ';\n');
const bundled = {};
for (const file of examples.sort()) {
  bundled[path.basename(file)] = fs.readFileSync(file, 'latin1');
}
fs.writeFileSync(path.join(outDir, 'examples.js'),
  '// The example networks shipped with the program, name -> text.\n' +
  'var kernoExamples = ' + JSON.stringify(bundled, null, 1) + ';\n');
