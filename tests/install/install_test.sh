#!/bin/bash
# What a user gets from make install, the Debian package and the Windows zip.
# Mode "install" installs the build into a scratch DESTDIR under a prefix;
# mode "deb" makes the Debian package, checks its metadata (and lintian's
# verdict when lintian is there) and unpacks it with dpkg -x; mode "zip"
# makes the zip of a Windows build and unpacks it. Each time the tree must
# hold exactly the files listed for the mode (installed_files or
# windows_zip_files) plus the example files the project lists (and git tracks),
# and the installed kerno must run the demonstration network from the installed
# examples (under $KERNO_EMULATOR, wine, for the zip). In mode "install" the
# install rules read their examples from a copy of examples/ that holds one
# more file, as a user's saved weights would: it must not be installed. Exit
# 77 (skipped) when the tools of the mode are missing.
set -u
mode=$1
build=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$mode: $*"; exit 1; }

list="$(dirname "$0")/installed_files"
docs=share/doc/kerno
bin=bin
exe=
runner=()
case $mode in
install)
    prefix=/opt/kerno-test
    # The build's install rules, with every path into examples/ turned to the
    # copy. CPack runs the same rules where they are.
    mkdir "$scratch/rules" "$scratch/examples"
    cp -R "$source_dir/examples/." "$scratch/examples/"
    echo "0.5" > "$scratch/examples/stray.wts"
    FROM="$source_dir/examples/" TO="$scratch/examples/" \
        perl -pe 's/\Q$ENV{FROM}\E/$ENV{TO}/g' "$build/cmake_install.cmake" \
        > "$scratch/rules/cmake_install.cmake" || fail "cannot copy the install rules"
    grep -qF "$scratch/examples/" "$scratch/rules/cmake_install.cmake" ||
        fail "the install rules take no file from examples/"
    DESTDIR="$scratch/root" cmake --install "$scratch/rules" --prefix "$prefix" > /dev/null ||
        fail "cmake --install failed"
    ;;
deb)
    command -v dpkg-deb > /dev/null || { echo "skipped: dpkg-deb is missing"; exit 77; }
    prefix=/usr
    (cd "$scratch" && cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" \
        > cpack.log 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
    deb=$(echo "$scratch"/out/kerno_*.deb)
    [ -f "$deb" ] || fail "no kerno_*.deb made"
    info=$(dpkg-deb -I "$deb")
    # The maintainer is the build's KERNO_PACKAGE_CONTACT, who also signs the changelog.
    contact=$(sed -n 's/^KERNO_PACKAGE_CONTACT:STRING=//p' "$build/CMakeCache.txt")
    [ -n "$contact" ] || fail "no KERNO_PACKAGE_CONTACT in the build's cache"
    grep -qxF " Maintainer: $contact" <<< "$info" || { echo "$info"; fail "the maintainer is not $contact"; }
    for field in 'Package: kerno' 'Version: 1.2' 'Section: science' \
                 "Architecture: $(dpkg --print-architecture)" \
                 'Depends: .*libc6' 'Depends: .*libstdc\+\+6' 'Maintainer: .+ <.+@.+>' \
                 'Description: teaching tool: trains a three-layer neural network'; do
        grep -Eq "^ $field" <<< "$info" || { echo "$info"; fail "no field matching \"$field\""; }
    done
    if command -v lintian > /dev/null; then
        # Any error fails the test.
        lintian --no-tag-display-limit "$deb" > "$scratch/lintian.txt" 2>/dev/null
        if grep -q '^E:' "$scratch/lintian.txt"; then
            cat "$scratch/lintian.txt"
            fail "lintian reports errors"
        fi
    else
        echo "lintian is missing: its check was left out"
    fi
    dpkg -x "$deb" "$scratch/root" || fail "dpkg -x failed"
    zcat "$scratch/root/usr/share/doc/kerno/changelog.gz" | grep -q "^ -- $contact  " ||
        fail "the changelog is not signed by $contact"
    ;;
zip)
    prefix=
    (cd "$scratch" && cpack -G ZIP -B "$scratch/out" --config "$build/CPackConfig.cmake" \
        > cpack.log 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
    zip=$(echo "$scratch"/out/kerno-1.2-windows-x86_64.zip)
    [ -f "$zip" ] || fail "no kerno-1.2-windows-x86_64.zip made"
    mkdir "$scratch/unpacked"
    (cd "$scratch/unpacked" && cmake -E tar xf "$zip") || fail "cannot unpack the zip"
    mv "$scratch/unpacked/kerno-1.2-windows-x86_64" "$scratch/root" ||
        fail "the zip has no folder kerno-1.2-windows-x86_64"
    list="$(dirname "$0")/windows_zip_files"
    docs=doc
    bin=.
    exe=.exe
    runner=("$KERNO_EMULATOR")
    ;;
*)
    fail "unknown mode"
    ;;
esac

top="$scratch/root$prefix"
(cd "$top" && find . -path "./$docs/examples" -prune -o -type f -print |
    sed 's|^\./||' | LC_ALL=C sort) > "$scratch/files"
if ! diff -u --label expected --label installed "$list" "$scratch/files"; then
    fail "the installed files differ from tests/install/$(basename "$list")"
fi
# The examples shipped are the ones listed in the build (shipped_examples),
# each as it is in examples/; in a git checkout that list is what git tracks.
shipped="$build/shipped_examples"
[ -f "$shipped" ] || fail "no list of the shipped examples in $build"
if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$source_dir" ls-files examples | sed 's|^examples/||' | LC_ALL=C sort |
        diff -u --label "tracked by git" --label "$shipped" - "$shipped" ||
        fail "the listed examples are not the ones git tracks in examples/"
fi
(cd "$top/$docs/examples" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    diff -u --label "$shipped" --label installed "$shipped" - ||
    fail "the installed examples are not the listed ones"
while IFS= read -r example; do
    cmp -s "$source_dir/examples/$example" "$top/$docs/examples/$example" ||
        fail "the installed $example differs from examples/$example"
done < "$shipped"
# Every relative link of the installed manual (its pictures) leads to a file.
links=$(grep -oE '\]\([^) #][^) ]*\)' "$top/$docs/manual.md" | sed 's/^](//; s/)$//; s/#.*//' |
    grep -v '://' | LC_ALL=C sort -u)
[ -n "$links" ] || fail "no relative link found in the installed manual"
for link in $links; do
    [ -f "$top/$docs/$link" ] || fail "the installed manual links to $link, which is not installed"
done
if grep -rqF "$source_dir" "$top"; then
    fail "an installed file refers to the source tree $source_dir"
fi

kerno="$top/$bin/kerno$exe"
version=$(${runner[@]+"${runner[@]}"} "$kerno" --version)
[ "$version" = "The Kerno 1.2" ] || fail "kerno --version"
# NEWS begins with this release.
[ "$(grep -m1 -E '^[0-9]+\.[0-9]+' "$top/$docs/NEWS" | cut -d' ' -f1)" = "${version##* }" ] ||
    fail "the first release in NEWS is not ${version##* }"
cd "$top/$docs/examples"
output=$(echo 'char123.net y char123.wts n' | KERNO_NO_PAUSE=1 ${runner[@]+"${runner[@]}"} "$kerno")
status=$?
[ "$status" = 0 ] || fail "kerno ended with status $status"
grep -q '^Training completed at 25 cycles\.$' <<< "$output" ||
    { echo "$output"; fail "the demonstration network did not train as it should"; }
[ "$(${runner[@]+"${runner[@]}"} "$top/$bin/kernotool$exe" check char123.net | tail -1)" = \
    "char123.net: no problems found" ] ||
    fail "kernotool check char123.net"
exit 0
