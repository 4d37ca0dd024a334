#!/bin/bash
# The real pauses: at least 2 seconds after the closing line of a normal run,
# at least 5 seconds after a fatal error, with the text already written.
# KERNO_EMULATOR, when set, is the command that runs the program (wine).
# The clock is read through perl (Time::HiRes is part of every perl), since
# date +%N is GNU only and whole seconds could pass a pause a second short.
set -u
program=$1
runner=()
[ -n "${KERNO_EMULATOR:-}" ] && runner=("$KERNO_EMULATOR")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '0 0 1 1 2 2 0 test\n' > empty.net
unset KERNO_NO_PAUSE

now() { perl -MTime::HiRes=time -e 'printf "%.6f\n", time'; }

measure() { # stdin text, then expected status and least seconds
    local start end status
    start=$(now)
    printf '%s' "$1" | ${runner[@]+"${runner[@]}"} "$program" > out.txt
    status=$?
    end=$(now)
    if [ "$status" != "$2" ]; then echo "status $status, expected $2"; exit 1; fi
    if ! awk -v s="$start" -v e="$end" -v least="$3" 'BEGIN { exit !(e - s >= least) }'; then
        echo "ran $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') s, expected at least $3 s"
        exit 1
    fi
}
measure 'empty.net n n' 0 2
tail -c 8 out.txt | grep -qx 'fi12002' || { echo "no closing line"; exit 1; }
measure 'missing.net' 1 5
grep -q 'ERROR: The file "missing.net" does not exist' out.txt || { echo "no message"; exit 1; }
