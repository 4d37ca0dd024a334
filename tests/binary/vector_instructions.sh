#!/bin/sh
# Only the vector cycle's own functions may hold AVX instructions: those in
# kerno::vector_lanes and kerno::certificate, and the entry points
# kerno::vector_learning_cycle and kerno::vector_sigmoids. Any other function
# with a VEX-encoded instruction (a mnemonic starting with v) or a ymm
# register would run on every CPU, and die on one without AVX2 (a copy of a
# shared inline function compiled for AVX, kept by the linker, does that).
# Each file must also show AVX inside the vector cycle, so that a change in
# objdump's output cannot make the check pass unseen.
#   vector_instructions.sh FILE...   (programs, objects or archives)
# Exits 77 (skipped) without objdump or for a file that is not x86-64.
set -u
command -v objdump > /dev/null 2>&1 || { echo "objdump is missing: skipped"; exit 77; }
status=0
for file in "$@"; do
  if ! objdump -f "$file" 2> /dev/null | grep -q 'x86-64'; then
    echo "$file is not x86-64 code: skipped"
    exit 77
  fi
  listing=$(objdump -d -C --no-show-raw-insn "$file") || { echo "objdump failed on $file"; exit 1; }
  # One line per function with AVX: "own NAME" or "other NAME".
  found=$(printf '%s\n' "$listing" | awk '
    /^[0-9a-f]+ <.*>:$/ {
      name = substr($0, index($0, "<") + 1)
      sub(/>:$/, "", name)
      next
    }
    /^ *[0-9a-f]+:\t/ {
      split($0, field, "\t")
      instruction = field[2]
      if (instruction ~ /^v/ || instruction ~ /%ymm/) {
        with_avx[name] = 1
      }
    }
    END {
      for (name in with_avx) {
        own = name ~ /(^|[ *&])kerno::(vector_lanes|certificate)::/ ||
              name ~ /(^|[ *&])kerno::vector_(learning_cycle|sigmoids)\(/
        print (own ? "own " : "other ") name
      }
    }')
  if ! printf '%s\n' "$found" | grep -q '^own '; then
    echo "$file: no AVX instruction found in the vector cycle (is it built?)"
    status=1
  fi
  others=$(printf '%s\n' "$found" | grep '^other ' | sed 's/^other //')
  if [ -n "$others" ]; then
    echo "$file: AVX instructions outside the vector cycle, in:"
    printf '%s\n' "$others" | sed 's/^/  /'
    status=1
  fi
done
[ $status -eq 0 ] && echo "AVX instructions only in the vector cycle's own functions"
exit $status
