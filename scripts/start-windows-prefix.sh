#!/usr/bin/env bash
# Starts (or resumes) the Windows prefix build in the background at the lowest priority, detached from this
# shell, with its output appended to prefix-build.log in the cache. Prints the log's path.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${QUILLORY_MINGW_CACHE:-$HOME/.cache/quillory-mingw}
mkdir -p "$cache"
log=$cache/prefix-build.log
pid_file=$cache/prefix-build.pid
if [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2> /dev/null; then
    echo "the prefix build is already running (process $(cat "$pid_file")): $log"
    exit 0
fi
# nice alone does not reach past this login session's scheduler group: lower the group itself too.
setsid nohup bash -c 'echo 19 > /proc/$$/autogroup 2>/dev/null || true; exec nice -n 19 "$0"' \
    "$repo/scripts/build-windows-prefix.sh" >> "$log" 2>&1 < /dev/null &
echo "$!" > "$pid_file"
echo "$log"
