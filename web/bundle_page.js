// Puts the page together: node bundle_page.js OUT_DIR ENGINE_JS WEB_DIR EXAMPLE...
// The engine and the examples become plain scripts that define one variable
// each, which a page opened from file:// may load (it may not fetch files).
'use strict';
const fs = require('fs');
const path = require('path');

const [outDir, engineFile, webDir, ...examples] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
for (const name of ['index.html', 'kerno.css', 'page.js', 'editor.js']) {
  fs.copyFileSync(path.join(webDir, name), path.join(outDir, name));
}
const engine = fs.readFileSync(engineFile, 'utf8');
fs.writeFileSync(path.join(outDir, 'engine.js'),
  '// The engine and its worker, as the text of the worker\'s script.\n' +
  'var kernoEngineSource = ' + JSON.stringify(engine) + ';\n');
const bundled = {};
for (const file of examples.sort()) {
  bundled[path.basename(file)] = fs.readFileSync(file, 'latin1');
}
fs.writeFileSync(path.join(outDir, 'examples.js'),
  '// The example networks shipped with the program, name -> text.\n' +
  'var kernoExamples = ' + JSON.stringify(bundled, null, 1) + ';\n');
