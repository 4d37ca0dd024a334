#!/bin/bash
# Saves of the Windows program under wine where the outcome depends on the
# Windows layer: a replacement keeps the old file's attributes and a link,
# the read-only attribute refuses, standard input and output are recognised
# by file identity, a run loading the file does not make a save fail, devices
# are written directly, and a full disk keeps the old file. Each checks the files byte for byte, the exit status, the message
# and that nothing is left behind.
#   windows_saves.sh PROGRAM SCENARIO     (KERNO_EMULATOR names wine)
# Exit status 77 means the machine does not allow the scenario (skipped).
set -u
program=$1
scenario=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
export KERNO_NO_PAUSE=1
wine=${KERNO_EMULATOR:?KERNO_EMULATOR must name wine}

fail() {
    echo "$scenario: $*"
    exit 1
}
run() {
    "$wine" "$program" "$@"
}
# The attribute letters wine's attrib shows for a file ("A  H").
attributes() {
    "$wine" cmd /c attrib "$1" 2> /dev/null | cut -c1-12 | tr -d ' '
}
# Input 0, hidden 1, output 2: two weights, loaded from a file and saved.
printf '0 0 1 1 2 2 1 test 0\n' > small.net
printf -- '-0.25 \n\n0.5 \n' > load.wts
crlf_weights=$(printf -- '-0.250000 \r\n\r\n0.500000 \r\n')
printf '0.123456 \n\n0.654321 \n' > old.wts
cp old.wts old.expected

check_nothing_left() {
    local left
    left=$(ls -A | grep -v -x -F -e small.net -e load.wts -e old.wts -e old.expected \
                                -e out.txt "$@")
    [ -z "$left" ] || fail "left behind: $left"
}
check_message() {
    grep -q -F "$1" out.txt || fail "no message \"$1\" in: $(tail -c 300 out.txt)"
}

case $scenario in
replaced_with_attributes_and_link)
    # The new weights in CR LF replace a hidden file, which stays hidden; a
    # link stays a link and the file it points to is replaced.
    "$wine" cmd /c attrib +h old.wts > /dev/null 2>&1
    [ "$(attributes old.wts)" = AH ] || { echo "$scenario: skipped: no attributes here"; exit 77; }
    printf 'small.net y load.wts y old.wts\n' | run > out.txt || fail "save failed"
    [ "$(cat old.wts)" = "$crlf_weights" ] || fail "old.wts holds: $(od -c old.wts | head -3)"
    [ "$(attributes old.wts)" = AH ] || fail "attributes now $(attributes old.wts)"
    mkdir sub
    cp old.expected sub/target.wts
    ln -s sub/target.wts link.wts
    printf 'small.net y load.wts y link.wts\n' | run > out.txt || fail "save to a link failed"
    [ -L link.wts ] || fail "the link was replaced by a file"
    [ "$(cat sub/target.wts)" = "$crlf_weights" ] || fail "the linked file lacks the weights"
    [ "$(ls -A sub)" = target.wts ] || fail "left in sub: $(ls -A sub)"
    check_nothing_left -e sub -e link.wts
    ;;
read_only_attribute_refused)
    "$wine" cmd /c attrib +r old.wts > /dev/null 2>&1
    printf 'small.net n y old.wts\n' | run > out.txt
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    check_message 'ERROR: Cannot open the file "old.wts" for writing'
    cmp -s old.wts old.expected || fail "the read-only file changed"
    check_nothing_left
    ;;
appended_standard_output)
    # Standard output appends to out.txt; a save to that name goes through
    # the open stream instead of replacing the file under it.
    echo 'earlier line' > out.txt
    printf 'small.net y load.wts y out.txt\n' | run >> out.txt
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(head -1 out.txt)" = 'earlier line' ] || fail "the log was truncated"
    grep -q -x -F -e "$(printf '0.500000 \r')" out.txt || fail "no weights in the log"
    tail -c 8 out.txt | grep -q -x fi12002 || fail "no closing line"
    check_nothing_left
    ;;
appended_standard_error)
    # The same for the error stream: a log the shell opened with 2>> is
    # written through that stream, by name.
    echo 'earlier line' > err.log
    printf 'small.net y load.wts y err.log\n' | run > out.txt 2>> err.log
    status=$?
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(head -1 err.log)" = 'earlier line' ] || fail "the log was replaced"
    grep -q -x -F -e "$(printf '0.500000 \r')" err.log || fail "no weights in the log"
    rm -f err.log
    check_nothing_left
    ;;
long_name)
    # The temporary name does not grow with the target's: a name of 250
    # characters, in a folder of wine's short path, is saved new and again.
    name=$(printf '%*s' 250 '' | tr ' ' w)
    for round in new existing; do
        printf 'small.net y load.wts y %s\n' "$name" | run > out.txt \
            || fail "a 250-character name ($round): $(tail -c 200 out.txt)"
        [ "$(cat "$name")" = "$crlf_weights" ] || fail "a 250-character name: not saved"
    done
    rm -f "$name"
    check_nothing_left
    ;;
standard_input_refused)
    printf 'small.net n y answers.txt\n' > answers.txt
    cp answers.txt answers.expected
    run < answers.txt > out.txt
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    check_message "ERROR: The file \"answers.txt\" is the program's standard input"
    cmp -s answers.txt answers.expected || fail "the answers file changed"
    check_nothing_left -e answers.txt -e answers.expected
    ;;
concurrent_saves)
    # Two runs save to one file while a third loads it: the survivor is one
    # run's file whole, and the reader sees a whole file. A reader holding the
    # file open keeps Windows from renaming over it for that moment.
    printf -- '-0.25 \n\n-0.5 \n' > a.wts
    printf '0.75 \n\n1.5 \n' > b.wts
    for round in $(seq 1 8); do
        printf 'small.net y a.wts y old.wts\n' | run > a.txt &
        printf 'small.net y b.wts y old.wts\n' | run > b.txt &
        (printf 'small.net y old.wts n\n' | run > read.txt 2> read.err; echo $? > read.status) &
        wait
        for saver in a b; do
            tail -c 8 $saver.txt | grep -q -x fi12002 \
                || fail "round $round: save $saver failed: $(tail -c 200 $saver.txt)"
        done
        case $(cat old.wts) in
        "$(printf -- '-0.250000 \r\n\r\n-0.500000 \r')" | "$(printf '0.750000 \r\n\r\n1.500000 \r')") ;;
        *) fail "round $round left a mixed file: $(od -c old.wts | head -5)" ;;
        esac
        grep -q -x -E '(0\.581068|0\.437824|0\.679179) ' read.txt \
            || fail "round $round: the reader saw no whole file: $(tail -c 200 read.txt)" \
                    "(exit status $(cat read.status); error stream: $(head -c 300 read.err))"
    done
    rm -f a.wts b.wts a.txt b.txt read.txt read.err read.status old.wts
    cp old.expected old.wts
    check_nothing_left
    ;;
devices_written_directly)
    printf 'small.net y load.wts y NUL\n' | run > out.txt || fail "save to NUL failed"
    # The shell holds the FIFO open from the start (read and write, which
    # does not block), so that the program's open finds a reader however
    # late cat's own open comes on a loaded machine, and a failed run cannot
    # leave cat waiting: closing it is what gives cat its end of file.
    mkfifo pipe
    exec 3<> pipe
    cat pipe > from_pipe.txt 3>&- &
    printf 'small.net y load.wts y pipe\n' | run > out.txt 3>&-
    status=$?
    exec 3>&-
    wait
    [ "$status" = 0 ] || fail "save to a FIFO failed (status $status): $(tail -c 300 out.txt)"
    [ -p pipe ] || fail "the FIFO was replaced"
    [ "$(cat from_pipe.txt)" = "$crlf_weights" ] || fail "the FIFO carried: $(od -c from_pipe.txt)"
    check_nothing_left -e pipe -e from_pipe.txt
    ;;
full_disk)
    # 8 KiB of tmpfs in a private mount namespace, the old file on it taking
    # both pages. Wine opens files in its server, so the run gets a server of
    # its own inside the namespace, in a prefix of its own that shares the
    # big drive_c, which a run only reads.
    if ! unshare -m true 2> /dev/null; then
        echo "$scenario: skipped: no right to make a private mount namespace here"
        exit 77
    fi
    printf '0 9 10 19 20 29 1 test\n0 0 0 0 0 0 0 0 0 0\n' > big.net
    mkdir disk
    awk 'BEGIN { for (k = 0; k < 500; ++k) printf "0.123456 "; print "" }' > disk/old.wts
    cp disk/old.wts disk.expected
    mkdir prefix
    cp -a "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$WINEPREFIX"/dosdevices prefix/
    ln -s "$WINEPREFIX"/drive_c prefix/drive_c
    export program wine
    unshare -m sh -c '
        export WINEPREFIX="$PWD/prefix"
        cp disk/old.wts kept.wts
        mount -t tmpfs -o size=8k tmpfs disk || exit 77
        cp kept.wts disk/old.wts && rm kept.wts || exit 77
        printf "big.net n y disk/old.wts\n" | "$wine" "$program" > out.txt
        echo $? > status.txt
        cmp -s disk/old.wts disk.expected || echo "the old file changed" >> problems.txt
        ls -A disk | grep -v -x old.wts >> problems.txt
        wineserver -k
        exit 0'
    [ $? = 77 ] && { echo "$scenario: skipped: tmpfs cannot be mounted here"; exit 77; }
    [ "$(cat status.txt)" = 1 ] || fail "exit status $(cat status.txt), expected 1"
    [ ! -s problems.txt ] || fail "$(cat problems.txt)"
    check_message 'ERROR: There is no room on the disk for the new weights file "disk/old.wts"; the old file was kept'
    rm -rf prefix big.net disk disk.expected status.txt problems.txt
    check_nothing_left
    ;;
*)
    fail "no such scenario"
    ;;
esac
exit 0
