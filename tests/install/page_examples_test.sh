#!/bin/bash
# The page bundles the example networks and weights the project lists
# (shipped_examples), and nothing else that examples/ may hold.
set -u
build=$1
examples_js="$build/page/examples.js"
[ -f "$examples_js" ] || { echo "no $examples_js"; exit 1; }
bundled=$(node -e '
  const vm = require("vm");
  const context = {};
  vm.runInNewContext(require("fs").readFileSync(process.argv[1], "latin1"), context);
  console.log(Object.keys(context.kernoExamples).join("\n"));' "$examples_js") || exit 1
expected=$(grep -E '\.(net|wts)$' "$build/shipped_examples")
[ -n "$expected" ] || { echo "no listed examples"; exit 1; }
diff -u --label "listed in shipped_examples" --label "bundled in the page" \
    <(echo "$expected" | LC_ALL=C sort) <(echo "$bundled" | LC_ALL=C sort) ||
    { echo "the page bundles other examples than the listed ones"; exit 1; }
