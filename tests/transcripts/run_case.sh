#!/bin/bash
# Runs one transcript case of the real program and compares what it did with
# what the case expects. A case is a folder holding:
#   args            the command-line arguments, one per line (optional)
#   stdin           what is typed, fed to standard input
#   files/          files copied into the scratch folder before the run
#   expected.out    the exact standard output
#   expected.status the exit status
#   expected.files/ files the run must leave in the scratch folder, byte for byte
# The run happens in a scratch folder with the pauses skipped; any other file
# it leaves there (a temporary file of a save) fails the case.
# For a program built for another system, KERNO_EMULATOR names the command
# that runs it (wine), and KERNO_LINE_END=crlf says that the host's text files
# end their lines with CR LF: a bare LF of an expected file counts as CR LF.
# KERNO_REWRITE=1 writes the run's output, status and expected files over the
# case's expected ones (for an output changed on purpose: review the diff);
# the comparisons still run, so a file left behind still fails.
# Plain bash 3.2: no mapfile, and empty arrays expanded with ${a[@]+...}.
set -u
program=$1
case_dir=$2
name=$(basename "$case_dir")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ -d "$case_dir/files" ] && cp -R "$case_dir/files/." "$scratch/"
arguments=()
if [ -f "$case_dir/args" ]; then
    while IFS= read -r argument || [ -n "$argument" ]; do
        arguments+=("$argument")
    done < "$case_dir/args"
fi

runner=()
[ -n "${KERNO_EMULATOR:-}" ] && runner=("$KERNO_EMULATOR")
(cd "$scratch" && KERNO_NO_PAUSE=1 ${runner[@]+"${runner[@]}"} "$program" \
    ${arguments[@]+"${arguments[@]}"} < "$case_dir/stdin" > "$scratch/.stdout")
status=$?
if [ "${KERNO_REWRITE:-}" = 1 ]; then
    if [ "${KERNO_LINE_END:-lf}" = crlf ]; then
        echo "$name: KERNO_REWRITE needs a build whose files end lines with LF"
        exit 1
    fi
    cp "$scratch/.stdout" "$case_dir/expected.out"
    echo "$status" > "$case_dir/expected.status"
    if [ -d "$case_dir/expected.files" ]; then
        for expected_file in "$case_dir"/expected.files/*; do
            cp "$scratch/$(basename "$expected_file")" "$expected_file"
        done
    fi
    echo "$name: expected files rewritten from this run"
fi
failed=0
if ! diff -u --label "$name/expected.out" --label "$name/actual stdout" \
        "$case_dir/expected.out" "$scratch/.stdout"; then
    failed=1
fi
expected_status=$(cat "$case_dir/expected.status")
if [ "$status" != "$expected_status" ]; then
    echo "$name: exit status $status, expected $expected_status"
    failed=1
fi
if [ -d "$case_dir/expected.files" ]; then
    for expected_file in "$case_dir"/expected.files/*; do
        file=$(basename "$expected_file")
        expected=$expected_file
        if [ "${KERNO_LINE_END:-lf}" = crlf ]; then
            expected="$scratch.expected.$file"
            perl -pe 's/(?<!\r)\n/\r\n/g' "$expected_file" > "$expected"
        fi
        if ! cmp -s "$expected" "$scratch/$file"; then
            echo "$name: file $file differs from expected.files/$file"
            diff -u "$expected" "$scratch/$file" | cat -A | head -20
            failed=1
        fi
    done
    rm -f "$scratch".expected.*
fi
left=$(cd "$scratch" && find . -mindepth 1 ! -name .stdout | sort)
known=$( { [ -d "$case_dir/files" ] && (cd "$case_dir/files" && find . -mindepth 1)
           [ -d "$case_dir/expected.files" ] && (cd "$case_dir/expected.files" && find . -mindepth 1)
         } | sort -u)
extra=$(comm -23 <(echo "$left") <(echo "$known"))
if [ -n "$extra" ]; then
    echo "$name: the run left behind: $extra"
    failed=1
fi
exit $failed
