#!/usr/bin/env bash
# Starts the real app, offscreen, over a scratch home and checks what start-up leaves behind:
# the first run stores the dark theme, a stored theme is kept, and a broken preference file is
# logged, left as it is, and still opens the window.
set -u
app="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the app for a few seconds; a window that opened keeps it running until the timeout (124).
run() {
    local home="$1"
    mkdir -p "$home"
    # yt-dlp's release is looked for on a port of this computer where nobody answers: no test goes online.
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen \
        QUILLORY_YTDLP_RELEASE_URL=http://127.0.0.1:9/yt-dlp timeout 4 "$app" > "$home/stdout" 2> "$home/stderr"
    local code=$?
    [ "$code" -eq 124 ] || fail "the app ended with $code instead of showing its window: $(cat "$home/stderr")"
}

prefs_dir() { echo "$1/config/Pelmar/Quillory"; }

home="$(mktemp -d)"; trap 'rm -rf "$home"' EXIT

# First run: dark theme stored, nothing logged.
run "$home/first"
grep -q '"pelmar_theme_mode": "dark"' "$(prefs_dir "$home/first")/preferences.json" \
    || fail "a first run does not store the dark theme"
# Only the built-in yt-dlp's look for a newer release, which finds nobody there.
others="$(grep -v '^YtDlpAutoUpdate.update failed (non-fatal): ' "$home/first/stdout")"
[ -z "$others" ] || fail "a first run logs: $others"

# A stored mode survives a start.
mkdir -p "$(prefs_dir "$home/kept")"
echo '{"pelmar_theme_mode": "classic"}' > "$(prefs_dir "$home/kept")/preferences.json"
run "$home/kept"
grep -q '"pelmar_theme_mode": "classic"' "$(prefs_dir "$home/kept")/preferences.json" \
    || fail "a stored theme was overwritten"

# Not JSON: both services log, and the file stays as the user left it.
mkdir -p "$(prefs_dir "$home/broken")"
printf '{ not json' > "$(prefs_dir "$home/broken")/preferences.json"
run "$home/broken"
grep -q '^PelmarThemeService.init failed (non-fatal): ' "$home/broken/stdout" || fail "no theme log line"
grep -q '^SettingsService.init failed (non-fatal): ' "$home/broken/stdout" || fail "no settings log line"
[ "$(cat "$(prefs_dir "$home/broken")/preferences.json")" = '{ not json' ] || fail "the broken file was rewritten"

# A boolean where a folder belongs: only the settings fail; the theme is stored as usual.
mkdir -p "$(prefs_dir "$home/wrongkind")"
echo '{"output_dir": true}' > "$(prefs_dir "$home/wrongkind")/preferences.json"
run "$home/wrongkind"
grep -q '^SettingsService.init failed (non-fatal): ' "$home/wrongkind/stdout" || fail "no settings log line"
grep -q 'PelmarThemeService' "$home/wrongkind/stdout" && fail "the theme failed too"
grep -q '"pelmar_theme_mode": "dark"' "$(prefs_dir "$home/wrongkind")/preferences.json" \
    || fail "the theme was not stored beside a wrong-kind value"

if [ "$failures" -eq 0 ]; then
    echo "start-up: all checks passed"
fi
exit "$failures"
