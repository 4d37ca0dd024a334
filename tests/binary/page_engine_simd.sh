#!/bin/sh
# The page's two engines: engine.js holds WebAssembly SIMD instructions (the
# pair cycle's), engine-no-simd.js none, so that a browser without SIMD can
# load it. Each engine is one file with its module inlined as base64; the
# module is taken out and disassembled (binaryen's wasm-dis).
#   page_engine_simd.sh PAGE_DIR
# Exits 77 (skipped) without wasm-dis.
set -u
command -v wasm-dis > /dev/null 2>&1 || { echo "wasm-dis is missing: skipped"; exit 77; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# The number of SIMD instructions and v128 values in an engine's module.
simd_count() {
  node -e '
    const fs = require("fs");
    const found = fs.readFileSync(process.argv[1], "latin1").match(/base64,([A-Za-z0-9+\/=]+)/);
    if (!found) process.exit(2);
    fs.writeFileSync(process.argv[2], Buffer.from(found[1], "base64"));' "$1" "$scratch/module.wasm" ||
    { echo "no module in $1"; exit 1; }
  wasm-dis --all-features "$scratch/module.wasm" -o "$scratch/module.wat" || { echo "wasm-dis failed on $1"; exit 1; }
  # grep -c exits 1 when it counts none, which is a count here.
  grep -c -E 'v128|[if](8x16|16x8|32x4|64x2)\.' "$scratch/module.wat" || [ $? -eq 1 ]
}
with=$(simd_count "$1/engine.js") || { echo "$with"; exit 1; }
without=$(simd_count "$1/engine-no-simd.js") || { echo "$without"; exit 1; }
echo "engine.js: $with lines with SIMD; engine-no-simd.js: $without"
[ "$with" -gt 0 ] && [ "$without" -eq 0 ]
