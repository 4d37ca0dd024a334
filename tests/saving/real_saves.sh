#!/bin/bash
# Saves of the real program where the fault is real: a file-size limit (the
# signal ignored and not), a full disk (a small tmpfs in a private mount
# namespace), concurrent saves, redirected standard input and output, links
# and permissions. Each checks the old file byte for byte, the exit status,
# the message and that nothing is left behind.
#   real_saves.sh PROGRAM SCENARIO
# Exit status 77 means the machine does not allow the scenario (skipped).
set -u
program=$1
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
export KERNO_NO_PAUSE=1

fail() {
    echo "$scenario: $*"
    exit 1
}
# 200 weights of about ten characters: more than the 1024 bytes of ulimit -f 1.
printf '0 9 10 19 20 29 1 test\n0 0 0 0 0 0 0 0 0 0\n' > big.net
# Input 0, hidden 1, output 2: two weights, loaded from a file and saved.
printf '0 0 1 1 2 2 1 test 0\n' > small.net
awk 'BEGIN { for (k = 0; k < 900; ++k) printf "0.123456 "; print "" }' > old.wts
cp old.wts old.expected

# The weights of small.net: two values in the "%f " form, in the file's lines.
count_weights() {
    grep -c -E '^-?[0-9]+\.[0-9]{6} $' "$1"
}

# The fault shim of fault_shim.c, built here; skipped where no C compiler is.
build_shim() {
    if ! cc -shared -fPIC -o shim.so "$here/fault_shim.c" -ldl 2> shim_errors.txt; then
        echo "$scenario: skipped: the fault shim does not build here: $(cat shim_errors.txt)"
        exit 77
    fi
    rm -f shim_errors.txt
}
# A sanitizer build wants its runtime first among the preloaded libraries;
# the shim only wraps a few system calls, so the order does not matter here.
with_fault() {
    local fault=$1
    shift
    env LD_PRELOAD="$scratch/shim.so" KERNO_FAULT="$fault" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$@"
}

# Files other than the ones named: a temporary file left behind.
check_nothing_left() {
    local left
    left=$(ls -A | grep -v -x -F -e big.net -e small.net -e old.wts -e old.expected -e out.txt \
                                -e err.txt "$@")
    [ -z "$left" ] || fail "left behind: $left"
}
check_old_file_kept() {
    cmp -s old.wts old.expected || fail "the old file changed"
}
check_message() {
    grep -q -F "$1" out.txt || fail "no message \"$1\" in: $(tail -c 300 out.txt)"
    ! grep -q fi12002 out.txt || fail "a failed save claimed a normal end"
}

case $scenario in
file_size_limit_killed)
    # Killed part-way by SIGXFSZ: the program sees nothing, and the old file
    # must still be whole. Only the temporary file may remain after a kill.
    (ulimit -f 1; printf 'big.net n y old.wts\n' | "$program" > out.txt)
    status=$?
    [ "$status" -gt 128 ] || fail "exit status $status, expected death by a signal"
    grep -q 'file to write weights to $' out.txt || fail "killed before the save"
    check_old_file_kept
    rm -f .kerno-????????
    check_nothing_left
    ;;
file_size_limit_ignored)
    (trap '' XFSZ; ulimit -f 1; printf 'big.net n y old.wts\n' | "$program" > out.txt)
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    check_message 'ERROR: Cannot write the weights completely to the file "old.wts"'
    check_old_file_kept
    check_nothing_left
    ;;
full_disk)
    # 8 KiB of tmpfs: the old file takes both pages, so its replacement finds
    # no room, though writing over the old file in place would have fitted.
    if ! unshare -rm true 2> /dev/null && ! unshare -m true 2> /dev/null; then
        echo "$scenario: skipped: no right to make a private mount namespace here"
        exit 77
    fi
    mkdir disk
    head -c 5000 old.wts > disk/old.wts
    cp disk/old.wts disk.expected
    export program
    unshare_flags=-rm
    unshare -rm true 2> /dev/null || unshare_flags=-m
    unshare $unshare_flags sh -c '
        cp disk/old.wts kept.wts
        mount -t tmpfs -o size=8k tmpfs disk || exit 77
        cp kept.wts disk/old.wts && rm kept.wts || exit 77
        printf "big.net n y disk/old.wts\n" | "$program" > out.txt
        echo $? > status.txt
        cmp -s disk/old.wts disk.expected || echo "the old file changed" >> problems.txt
        ls -A disk | grep -v -x old.wts >> problems.txt
        exit 0'
    [ $? = 77 ] && { echo "$scenario: skipped: tmpfs cannot be mounted here"; exit 77; }
    [ "$(cat status.txt)" = 1 ] || fail "exit status $(cat status.txt), expected 1"
    [ ! -s problems.txt ] || fail "$(cat problems.txt)"
    check_message 'ERROR: There is no room on the disk for the new weights file "disk/old.wts"; the old file was kept'
    ;;
concurrent_saves)
    # Each run loads its own weights and saves them to one file: the survivor
    # is one run's file whole. A reader at the same time sees a whole file.
    # Files of different lengths, so that one written over the other in
    # place would show the longer one's tail.
    printf -- '-0.25 \n\n-0.5 \n' > a.wts
    printf '0.75 \n\n1.5 \n' > b.wts
    for round in $(seq 1 20); do
        printf 'small.net y a.wts y old.wts\n' | "$program" > /dev/null &
        printf 'small.net y b.wts y old.wts\n' | "$program" > /dev/null &
        printf 'small.net y old.wts n\n' | "$program" > read.txt &
        wait
        case $(cat old.wts) in
        "$(printf -- '-0.250000 \n\n-0.500000 ')" | "$(printf '0.750000 \n\n1.500000 ')") ;;
        *) fail "round $round left a mixed file: $(od -c old.wts | head -5)" ;;
        esac
        # The output of the old file or of one of the new ones, never of
        # random weights (an empty or mixed file).
        grep -q -x -E '(0\.515427|0\.437824|0\.679179) ' read.txt \
            || fail "round $round: the reader saw no whole file: $(tail -c 200 read.txt)"
    done
    rm -f a.wts b.wts read.txt old.wts
    cp old.expected old.wts
    check_nothing_left
    ;;
appended_standard_output)
    # A save to the file that standard output holds (opened with >>) goes
    # through the open stream: the log keeps its first line and gains both.
    echo 'earlier line' > out.txt
    printf 'small.net y old.wts y /dev/stdout\n' | "$program" >> out.txt
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(head -1 out.txt)" = 'earlier line' ] || fail "the log was truncated"
    grep -q '^0.123456 $' out.txt || fail "no weights in the log"
    tail -c 8 out.txt | grep -q -x fi12002 || fail "no closing line"
    check_old_file_kept
    check_nothing_left
    ;;
standard_input_refused)
    printf 'small.net n y answers.txt\n' > answers.txt
    cp answers.txt answers.expected
    "$program" < answers.txt > out.txt
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    check_message "ERROR: The file \"answers.txt\" is the program's standard input"
    cmp -s answers.txt answers.expected || fail "the answers file changed"
    check_nothing_left -e answers.txt -e answers.expected
    ;;
kept_permissions_and_links)
    # The mode bits survive the rename; a link stays a link, in this folder or
    # another, and even when it points to no file yet; devices and FIFOs are
    # written as they are.
    mkdir sub
    cp old.wts sub/target.wts
    chmod 640 old.wts sub/target.wts
    ln -s sub/target.wts link.wts
    ln -s sub/new.wts dangling.wts
    for name in old.wts link.wts dangling.wts; do
        printf 'small.net n y %s\n' "$name" | "$program" > out.txt || fail "save to $name failed"
    done
    [ "$(stat -c %a old.wts sub/target.wts)" = "$(printf '640\n640')" ] \
        || fail "modes now $(stat -c %a old.wts sub/target.wts | tr '\n' ' ')"
    [ -L link.wts ] && [ -L dangling.wts ] || fail "a link was replaced by a file"
    [ "$(wc -l < sub/target.wts)" = 3 ] && [ "$(wc -l < sub/new.wts)" = 3 ] \
        || fail "the linked files do not hold the new weights"
    umask_mode=$(printf '%o' $((0666 & ~$(umask))))
    [ "$(stat -c %a sub/new.wts)" = "$umask_mode" ] \
        || fail "a new file has mode $(stat -c %a sub/new.wts), expected $umask_mode"
    [ -z "$(ls -A sub | grep -v -x -e target.wts -e new.wts)" ] || fail "left in sub: $(ls -A sub)"
    if [ "$(id -u)" = 0 ]; then
        # The owner too, where the process may set it.
        chown 65534:65534 old.wts
        printf 'small.net n y old.wts\n' | "$program" > out.txt || fail "save as root failed"
        [ "$(stat -c %u:%g old.wts)" = 65534:65534 ] || fail "owner now $(stat -c %u:%g old.wts)"
    fi
    # Not a regular file: written directly, and still what it was.
    mkfifo pipe
    cat pipe > from_pipe.txt &
    printf 'small.net n y pipe\n' | "$program" > out.txt || fail "save to a FIFO failed"
    wait
    [ -p pipe ] && [ "$(wc -l < from_pipe.txt)" = 3 ] || fail "the FIFO did not carry the weights"
    printf 'small.net n y /dev/null\n' | "$program" > out.txt || fail "save to /dev/null failed"
    rm -rf sub link.wts dangling.wts pipe from_pipe.txt
    cp old.expected old.wts
    check_nothing_left
    ;;
read_only_file_refused)
    # A file the user may not write is not replaced, though its folder would
    # allow the rename. Root may write anything: run as nobody where we can.
    chmod 444 old.wts
    as_user=()
    if [ "$(id -u)" = 0 ]; then
        chmod 777 .
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        if ! ${as_user[@]+"${as_user[@]}"} test -x "$program" 2> /dev/null; then
            echo "$scenario: skipped: running as root, and nobody cannot run $program"
            exit 77
        fi
    fi
    printf 'small.net n y old.wts\n' | ${as_user[@]+"${as_user[@]}"} "$program" > out.txt
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    check_message 'ERROR: Cannot open the file "old.wts" for writing'
    check_old_file_kept
    check_nothing_left
    ;;
full_standard_output)
    # Output that never arrives is an error on the error stream, status 1.
    printf 'small.net n n\n' | "$program" > /dev/full 2> err.txt
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    grep -q -F 'ERROR: The output could not be written completely' err.txt \
        || fail "no message on the error stream: $(cat err.txt)"
    check_nothing_left
    ;;
endless_input)
    # Standard input without end (zeros, a word without a blank): the word is
    # refused once it passes the longest name, as a file name or as an
    # answer. timeout is a safety net only: it would end the run with 124.
    for input in name answer weights_name save_name; do
        case $input in
        name) timeout 60 "$program" < /dev/zero > out.txt ;;
        answer) { printf 'small.net '; cat /dev/zero; } | timeout 60 "$program" > out.txt ;;
        weights_name) { printf 'small.net y '; yes | tr -d '\n'; } | timeout 60 "$program" > out.txt ;;
        save_name) { printf 'small.net n y '; cat /dev/zero; } | timeout 60 "$program" > out.txt ;;
        esac
        status=$?
        [ "$status" = 1 ] || fail "$input: exit status $status, expected 1"
        case $input in
        answer) check_message 'ERROR: The answer is more than 4095 characters long; it cannot exceed 4095' ;;
        *) check_message 'ERROR: The file name is more than 4095 characters long; it cannot exceed 4095' ;;
        esac
    done
    check_nothing_left
    ;;
long_names)
    # The temporary file's name does not grow with the target's: names of
    # 248 to 255 bytes are saved, new and over an old file.
    for length in 248 255; do
        name=$(printf '%*s' "$length" '' | tr ' ' w)
        for round in new existing; do
            printf 'small.net n y %s\n' "$name" | "$program" > out.txt \
                || fail "a $length-byte name ($round): $(tail -c 200 out.txt)"
            [ "$(count_weights "$name")" = 2 ] || fail "a $length-byte name: not saved"
        done
        rm -f "$name"
    done
    check_nothing_left
    ;;
long_path)
    # Nor with the path's: a relative path of 4,090 bytes is saved.
    deep=$(printf 'd%.0s' $(seq 1 200))
    path=$deep
    for _ in $(seq 1 19); do path=$path/$deep; done
    path=$path/$(printf 'e%.0s' $(seq 1 64))
    mkdir -p "$path" || { echo "$scenario: skipped: no folders this deep here"; exit 77; }
    target=$path/w.wts
    [ ${#target} = 4090 ] || fail "the path is ${#target} bytes, meant 4090"
    for round in new existing; do
        printf 'small.net n y %s\n' "$target" | "$program" > out.txt \
            || fail "a 4090-byte path ($round): $(tail -c 200 out.txt)"
        [ "$(count_weights "$target")" = 2 ] || fail "a 4090-byte path: not saved"
    done
    [ "$(ls -A "$path")" = w.wts ] || fail "left beside the deep file: $(ls -A "$path")"
    rm -rf "$deep"
    check_nothing_left
    ;;
descriptors_held)
    # A file the process holds open for writing, by any name, is written
    # through that descriptor: the log keeps its line and gains the weights.
    names=(/dev/stderr /dev/fd/2 err.log)
    [ -e /proc/self/fd/2 ] && names+=(/proc/self/fd/2)
    for name in "${names[@]}"; do
        echo 'earlier line' > err.log
        printf 'small.net n y %s\n' "$name" | "$program" > out.txt 2>> err.log
        status=$?
        [ "$status" = 0 ] || fail "$name: exit status $status"
        [ "$(head -1 err.log)" = 'earlier line' ] || fail "$name: the log was replaced"
        [ "$(count_weights err.log)" = 2 ] || fail "$name: no weights in the log: $(cat err.log)"
    done
    for name in /dev/fd/3 three.log; do
        echo 'earlier line' > three.log
        printf 'small.net n y %s\n' "$name" | "$program" > out.txt 3>> three.log
        status=$?
        [ "$status" = 0 ] || fail "$name: exit status $status"
        [ "$(head -1 three.log)" = 'earlier line' ] || fail "$name: the log was replaced"
        [ "$(count_weights three.log)" = 2 ] || fail "$name: no weights in three.log"
    done
    rm -f err.log three.log
    check_nothing_left
    ;;
replace_refused)
    # The rename refused (injected) is told as such; the old file stays. In a
    # folder with the sticky bit, another user's 0666 file cannot be replaced
    # by rename; nor could the new file take that user as owner, which is
    # found first and told.
    build_shim
    printf 'small.net n y old.wts\n' | with_fault renameat "$program" > out.txt
    status=$?
    [ "$status" = 1 ] || fail "injected: exit status $status, expected 1"
    check_message 'ERROR: The system refused to replace the file "old.wts" with the new weights file; the old file was kept'
    check_old_file_kept
    check_nothing_left -e shim.so
    if [ "$(id -u)" = 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups \
                                 test -x "$program" 2> /dev/null; then
        chmod 755 .
        chmod 644 small.net
        mkdir sticky && chmod 1777 sticky
        cp old.wts sticky/old.wts && chown 12345:12345 sticky/old.wts && chmod 666 sticky/old.wts
        printf 'small.net n y sticky/old.wts\n' \
            | setpriv --reuid=65534 --regid=65534 --clear-groups "$program" > out.txt
        status=$?
        [ "$status" = 1 ] || fail "sticky folder: exit status $status, expected 1"
        check_message 'ERROR: The new weights file could not be given the owner and permissions of "sticky/old.wts"; the old file was kept'
        cmp -s sticky/old.wts old.expected || fail "sticky folder: the old file changed"
        [ "$(ls -A sticky)" = old.wts ] || fail "left in the sticky folder: $(ls -A sticky)"
        rm -rf sticky
    fi
    check_nothing_left -e shim.so
    ;;
kept_owner_mode_and_attributes)
    # A mode or owner that cannot be given to the new file, an attribute
    # that cannot be copied, a target whose stat fails: the save says so and
    # the old file stays, mode and all. Access lists and extended attributes
    # are copied where the tools to set them are installed.
    build_shim
    chmod 640 old.wts
    expect_kept() {
        local fault=$1 message=$2
        printf 'small.net n y old.wts\n' | with_fault "$fault" KERNO_FAULT_PATH=old.wts \
            "$program" > out.txt
        status=$?
        [ "$status" = 1 ] || fail "$fault: exit status $status, expected 1"
        check_message "$message"
        check_old_file_kept
        [ "$(stat -c %a old.wts)" = 640 ] || fail "$fault: mode now $(stat -c %a old.wts)"
        check_nothing_left -e shim.so
    }
    expect_kept fchmod 'ERROR: The new weights file could not be given the owner and permissions of "old.wts"; the old file was kept'
    expect_kept stat 'ERROR: Cannot open the file "old.wts" for writing'
    if [ "$(id -u)" = 0 ]; then
        chown 65534:65534 old.wts
        expect_kept fchown 'ERROR: The new weights file could not be given the owner and permissions of "old.wts"; the old file was kept'
        chown 0:0 old.wts
    fi
    if command -v setfattr > /dev/null && setfattr -n user.kerno -v kept old.wts 2> /dev/null; then
        expect_kept fsetxattr 'ERROR: The new weights file could not be given the access list and extended attributes of "old.wts"; the old file was kept'
        printf 'small.net n y old.wts\n' | "$program" > out.txt || fail "save with an attribute failed"
        [ "$(getfattr --only-values -n user.kerno old.wts 2> /dev/null)" = kept ] \
            || fail "the extended attribute was dropped"
        cp old.expected old.wts
    else
        echo "(no extended attributes here: setfattr missing or refused)"
    fi
    if command -v setfacl > /dev/null && setfacl -m u:65534:rw old.wts 2> /dev/null; then
        printf 'small.net n y old.wts\n' | "$program" > out.txt || fail "save with an ACL failed"
        getfacl -n -p old.wts 2> /dev/null | grep -q '^user:65534:rw-' \
            || fail "the access list was dropped: $(getfacl -p old.wts 2>&1)"
        cp old.expected old.wts
    else
        echo "(no access lists here: setfacl missing or refused)"
    fi
    check_nothing_left -e shim.so
    ;;
signal_mid_save)
    # SIGINT, SIGTERM or SIGHUP while the new file is written (raised as it
    # is synced, the last step before the rename): the temporary file is gone
    # and the signal ends the program as it would have. An ignored signal
    # stays ignored and the save completes.
    build_shim
    ignored=$(awk '/^SigIgn:/ { print $2 }' /proc/$$/status 2> /dev/null)
    for signal in INT TERM HUP; do
        if [ -n "$ignored" ] && (( (0x$ignored >> ($(kill -l "$signal") - 1)) & 1 )); then
            echo "(SIG$signal was ignored when the test started: not tried)"
            continue
        fi
        printf 'big.net n y old.wts\n' | with_fault "raise_$signal" "$program" > out.txt
        status=$?
        [ "$status" = $((128 + $(kill -l "$signal"))) ] \
            || fail "SIG$signal: exit status $status, expected death by the signal"
        check_old_file_kept
        check_nothing_left -e shim.so
    done
    (trap '' HUP; printf 'big.net n y old.wts\n' | with_fault raise_HUP "$program" > out.txt)
    status=$?
    [ "$status" = 0 ] || fail "ignored SIGHUP: exit status $status, expected 0"
    [ "$(wc -l < old.wts)" = 3 ] || fail "ignored SIGHUP: the file was not saved"
    cp old.expected old.wts
    check_nothing_left -e shim.so
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
