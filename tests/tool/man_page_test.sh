#!/bin/bash
# The kernotool man page describes what kernotool's own help describes: every
# subcommand of "kernotool --help" is in the synopsis and has a subsection of
# its own (".Ss NAME") that names every option of "kernotool help NAME"; every
# option of --help itself is somewhere in the page. The Debian package's
# description (from the CPack configuration) names every subcommand. The help
# texts are parsed as they are, so a new subcommand or option fails here until
# the page has it. Every help text fits a terminal of 80 columns.
set -u
kernotool=$1
page=$2
cpack_config=$3
failed=0
problem() { echo "$*"; failed=1; }

main_help=$("$kernotool" --help) || { echo "kernotool --help failed"; exit 1; }
too_wide() { awk -v name="$1" 'length($0) > 80 { print name ": a line of " length($0) " columns: " $0 }'; }
wide=$(too_wide "kernotool --help" <<< "$main_help")
[ -z "$wide" ] || problem "$wide"
# The subcommands: the first word of each line indented by exactly two blanks
# in the block after "subcommands:", up to the first empty line.
subcommands=$(awk '/^subcommands:$/ { listed = 1; next }
                   listed && /^$/ { exit }
                   listed && /^  [a-z]/ { print $1 }' <<< "$main_help")
[ -n "$subcommands" ] || { echo "no subcommands found in kernotool --help"; exit 1; }

# Every long option a help text names, once each.
options_in() { grep -oE -- '--[a-z][a-z0-9-]*' | LC_ALL=C sort -u; }
# In mdoc an option --name is written "\-name" (after Fl or a bar).
names_option() { grep -qE -- "\\\\-${2#--}([^a-z0-9-]|$)" <<< "$1"; }

page_text=$(cat "$page") || exit 1
synopsis=$(awk '/^\.Sh SYNOPSIS/ { on = 1; next } on && /^\.Sh / { exit } on' "$page")
for option in $(options_in <<< "$main_help"); do
    names_option "$page_text" "$option" || problem "the man page does not name $option of kernotool --help"
done

description=$(awk '/^set\(CPACK_PACKAGE_DESCRIPTION "/ { on = 1 }
                   on { print }
                   on && /"\)$/ { exit }' "$cpack_config")
[ -n "$description" ] || problem "no CPACK_PACKAGE_DESCRIPTION in $cpack_config"

for subcommand in $subcommands; do
    grep -qx "\\.Cm $subcommand" <<< "$synopsis" ||
        problem "the synopsis lacks the subcommand $subcommand"
    section=$(awk -v name="$subcommand" '$0 == ".Ss " name { on = 1; next }
                                          on && /^\.S[sh] / { exit }
                                          on' "$page")
    if [ -z "$section" ]; then
        problem "no subsection \".Ss $subcommand\" in the man page"
        continue
    fi
    sub_help=$("$kernotool" help "$subcommand") || problem "kernotool help $subcommand failed"
    wide=$(too_wide "kernotool help $subcommand" <<< "$sub_help")
    [ -z "$wide" ] || problem "$wide"
    for option in $(options_in <<< "$sub_help"); do
        names_option "$section" "$option" ||
            problem "the man page's $subcommand does not name $option of kernotool help $subcommand"
    done
    grep -qwF -- "$subcommand" <<< "$description" ||
        problem "the package description does not name the subcommand $subcommand"
done
exit $failed
