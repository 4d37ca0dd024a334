#!/bin/bash
# Makes the wine prefix $WINEPREFIX and leaves its wine server running, for the
# Windows transcript tests. The server and the services that wineboot starts
# outlive this script, so none of them may keep the test's output open (CTest
# would wait for them): their output goes to a log in the prefix.
set -u
wineserver=$1
wine=$2
mkdir -p "$WINEPREFIX"
log="$WINEPREFIX/start.log"
if ! { "$wineserver" -p && "$wine" wineboot --init; } < /dev/null > "$log" 2>&1; then
    cat "$log"
    exit 1
fi
