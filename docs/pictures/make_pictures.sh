#!/bin/sh
# Draws the manual's pictures with kernotool from the shipped examples.
# usage: make_pictures.sh KERNOTOOL OUTPUT_FOLDER
# The pictures are committed; a test draws them again and compares.
set -eu
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$0")/../../examples"
# The numerals, trained from their shipped starting weights.
"$tool" curve char123.net char123.wts --save "$work/char123_trained.wts" >/dev/null
"$tool" show char123.net "$work/char123_trained.wts" --svg "$out/show_char123.svg" >/dev/null
# Exclusive or from a hundred seeds' starting weights.
"$tool" sweep xor.net --seeds 1-100 --svg "$out/sweep_xor.svg" >/dev/null
# Where exclusive or learns: 20 rates by 20 momenta, ten seeds at each pair.
"$tool" sweep xor.net --seeds 1-10 --rate 0.8:16:20 --momentum 0:0.95:20 \
    --svg "$out/sweep_rate_momentum.svg" >/dev/null
# The numerals' error on their held-out examples beside the training error.
"$tool" curve char123.net char123.wts --test char123_heldout.net \
    --svg "$out/curve_heldout_char123.svg" >/dev/null
# Exclusive or trained from its shipped weights: the network with the
# example it still gets most wrong, and its decision surface.
"$tool" curve xor.net xor.wts --save "$work/xor_trained.wts" >/dev/null
"$tool" show xor.net "$work/xor_trained.wts" --diagram "$out/xor_diagram.svg" --example 4 \
    --surface "$out/xor_surface.svg" >/dev/null
# The same run before, during and after learning.
"$tool" show xor.net xor.wts --at 0,100,end --diagram "$out/xor_snapshots.svg" \
    --surface "$out/xor_surface_snapshots.svg" >/dev/null
# The numerals' hidden units on their grid of 4 columns by 5 rows.
"$tool" show char123.net "$work/char123_trained.wts" --grid 4x5 --svg "$out/char123_grid.svg" \
    >/dev/null
