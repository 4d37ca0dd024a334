#!/bin/bash
# make demo, as a newcomer runs it: the tutorial's first session typed in,
# from the source tree with this build. The screen starts with the program's
# banner, and what it saves stays in the build's demo folder: examples/ is as
# it was. The demo folder is the user's too (the tutorial saves trained.wts
# there): the session saves under a name of its own, removed afterwards, and
# whatever else the folder holds is left as it was.
set -u
make_program=$1
source_dir=$2
build=$3
fail() { echo "demo: $*"; exit 1; }

tree_state() {
    git -C "$source_dir" status --porcelain --untracked-files=all --ignored -- examples 2>&1
}
before=$(tree_state)
marker=$(mktemp)
saved=demo-test-$$.wts
trap 'rm -f "$marker" "$build/demo/$saved"' EXIT
# The user's files in the demo folder (all but the shipped examples, which
# make demo refreshes, and this session's), by checksum.
users_files() {
    [ -d "$build/demo" ] || return 0
    (cd "$build/demo" && find . -type f | sed 's|^\./||' |
        grep -v -x -F -f "$build/shipped_examples" -e "$saved" | sort |
        while IFS= read -r name; do md5sum "$name"; done)
}
users_before=$(users_files)
output=$(printf 'char123.net\ny\nchar123.wts\ny\n%s\n' "$saved" |
    { cd "$source_dir" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL KERNO_NO_PAUSE=1 \
        "$make_program" demo BUILD="$build"; } 2>&1)
status=$?
[ "$status" = 0 ] || { echo "$output"; fail "make demo ended with status $status"; }
grep -q '^Training completed at 25 cycles\.$' <<< "$output" ||
    { echo "$output"; fail "the demonstration did not train as the tutorial says"; }
# The welcome screen comes first: nothing of the build above the banner.
above=$(sed '/^The Kerno V1\.2$/,$d' <<< "$output" | grep -v '^$')
[ -z "$above" ] || { echo "$above"; fail "make demo prints the lines above before the banner"; }
written=$(find "$source_dir/examples" -newer "$marker")
[ -z "$written" ] || fail "make demo wrote in the source tree: $written"
[ -f "$build/demo/$saved" ] || fail "$saved was not saved in $build/demo"
users_after=$(users_files)
if [ "$users_before" != "$users_after" ]; then
    diff <(echo "$users_before") <(echo "$users_after")
    fail "the demonstration changed the user's files in $build/demo"
fi
after=$(tree_state)
if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after")
    fail "make demo changed examples/ in the source tree"
fi
exit 0
