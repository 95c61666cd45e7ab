#!/usr/bin/env bash
# Checks of an installed prefix, one per CTest entry:
#   install_checks.sh files <prefix> <manifest> <source> <build>
#   install_checks.sh desktop-entry|metainfo|man-pages|arguments <prefix>
#   install_checks.sh launcher <prefix> <source> <build>
#   install_checks.sh package <build>
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the command until it succeeds, for up to 10 s; fails when it never does.
within_10s() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}

# What an installation holds, relative to its prefix; "x" marks the programs.
INSTALLED=(
  "x libexec/sindrel/Sindrel"
  "x libexec/sindrel/SindrelMetafile"
  "- share/sindrel/Tones/Tone001.wav"
  "x bin/sindrel"
  "x bin/rangesum"
  "- share/applications/org.example.Sindrel.desktop"
  "- share/icons/hicolor/scalable/apps/org.example.Sindrel.svg"
  "- share/icons/hicolor/48x48/apps/org.example.Sindrel.png"
  "- share/icons/hicolor/128x128/apps/org.example.Sindrel.png"
  "- share/icons/hicolor/256x256/apps/org.example.Sindrel.png"
  "- share/metainfo/org.example.Sindrel.metainfo.xml"
  "- share/man/man1/sindrel.1.gz"
  "- share/man/man1/rangesum.1.gz"
  "- share/doc/sindrel/changelog.Debian.gz"
  "- share/doc/sindrel/copyright"
)

check_files() {
  local prefix=$1 manifest=$2 source=$3 build=$4 expected=()
  for row in "${INSTALLED[@]}"; do
    local kind=${row%% *} file=$prefix/${row#* }
    [ -f "$file" ] || fail "$file is missing"
    [ "$kind" != x ] || [ -x "$file" ] || fail "$file is not executable"
    expected+=("$file")
  done
  # Removing the manifest's files is the whole uninstall: it must list every file.
  diff <(printf '%s\n' "${expected[@]}" | sort) <(sort "$manifest") ||
    fail "the install manifest differs from what an installation holds"
  ! grep -rlF -e "$source" -e "$build" "$prefix" || fail "installed files name the source or build folder"
}

# desktop-file-validate has nothing to say: no error, warning or hint (a hint about
# several main categories means the entry shows twice in a menu).
check_desktop_entry() {
  local entry=$1/share/applications/org.example.Sindrel.desktop report
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  grep -qx 'Exec=sindrel' "$entry" || fail "the entry does not start the launcher"
  grep -qx 'Name=Dorvane' "$entry" || fail "the entry is not named Dorvane"
  grep -qx 'Categories=Education;Languages;' "$entry" || fail "the entry's categories: one main category, then additional ones"
}

check_metainfo() {
  appstreamcli validate --no-net "$1/share/metainfo/org.example.Sindrel.metainfo.xml"
}

# man writes groff's warnings to its standard error; its text goes to a file, since man
# formats nothing for /dev/null.
check_man_pages() {
  local text
  text=$(mktemp)
  trap 'rm -f "$text"' RETURN
  for page in sindrel rangesum; do
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$1/share/man/man1/$page.1.gz" 2>&1 >"$text") || fail "man -l $page"
    [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
    grep -q "^NAME" "$text" && grep -q "^DESCRIPTION" "$text" || fail "$page.1 renders without its sections"
  done
}

# The launcher in front of a stand-in program that records its folder and arguments.
check_arguments() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  cp -a "$1" "$work/prefix"
  cat >"$work/prefix/libexec/sindrel/Sindrel" <<'STANDIN'
#!/bin/sh
{ pwd; echo "started in $SINDREL_START_DIR"; for argument in "$@"; do echo "[$argument]"; done; } >"$RECORD"
STANDIN
  # name | XDG_DATA_HOME | arguments | program folder
  local cases=(
    "no arguments|$work/data||$work/data/sindrel"
    "arguments with blanks and empty ones|$work/data|a b\x01\x01-c|$work/data/sindrel"
    "XDG_DATA_HOME unset|||$work/home/.local/share/sindrel"
    "a relative XDG_DATA_HOME is ignored|relative/data||$work/home/.local/share/sindrel"
  )
  for row in "${cases[@]}"; do
    IFS='|' read -r name data arguments folder <<<"$row"
    local args=() expected
    [ -z "$arguments" ] || IFS=$'\x01' read -r -a args <<<"$(printf '%b' "$arguments")"
    expected=$(printf '%s\n' "$folder" "started in $work"; for a in ${args[@]+"${args[@]}"}; do echo "[$a]"; done)
    rm -rf "$work/data" "$work/home" && mkdir "$work/home"
    (cd "$work" && env -u XDG_DATA_HOME ${data:+XDG_DATA_HOME="$data"} HOME="$work/home" \
       RECORD="$work/record" "$work/prefix/bin/sindrel" ${args[@]+"${args[@]}"}) || fail "$name: launcher failed"
    [ "$(cat "$work/record")" = "$expected" ] || fail "$name: got $(cat "$work/record")"
    [ "$(readlink "$folder/Tones")" = "$work/prefix/share/sindrel/Tones" ] || fail "$name: no Tones link"
  done
}

# The window program through the launcher, from a copy of the prefix with the source and
# build folders hidden, under Xvfb.
check_launcher() {
  local prefix=$1 source=$2 build=$3 work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  cp -a "$prefix" "$work/prefix"
  mkdir "$work/empty"
  unshare --map-root-user --mount "$0" launcher-hidden "$work" "$source" "$build"
}

launcher_hidden() {
  local work=$1 source=$2 build=$3
  # The build folder may lie inside the source folder, so it is hidden first.
  mount --bind "$work/empty" "$build"
  mount --bind "$work/empty" "$source"
  [ -z "$(ls -A "$source")" ] || fail "the source folder is still there"

  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; [ -z "${program:-}" ] || kill $program 2>/dev/null; true' EXIT
  until [ -s "$work/display" ]; do sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy HOME="$work/home" XDG_DATA_HOME="$work/data"
  unset QT_QPA_PLATFORM
  local folder=$work/data/sindrel

  # First start: the per-user folder and its Tones link are made, the tone loads.
  start_program
  [ "$(readlink "$folder/Tones")" = "$work/prefix/share/sindrel/Tones" ] || fail "no Tones link to the installation"
  # grep reads all of xprop's long answer: a grep -q that quits early would fail the
  # pipeline through xprop's broken pipe.
  xprop -id "$window" _NET_WM_ICON | grep "Icon (48 x 48)" >/dev/null || fail "the window has no icon"
  # On X11 the desktop matches the window to its entry by the window's class.
  local class
  class=$(sed -n 's/^StartupWMClass=//p' "$work/prefix/share/applications/org.example.Sindrel.desktop")
  xprop -id "$window" WM_CLASS | grep -F "\"$class\"" >/dev/null || fail "the window's class is not the entry's $class"
  # Save Settings in the Settings window: no window manager runs, so click rather than type.
  xdotool mousemove --window "$window" 421 388 click 1
  local settings
  settings=$(timeout 30 xdotool search --sync --onlyvisible --name "^Settings$" | sed -n 1p)
  xdotool mousemove --window "$settings" 560 412 click 1
  saved() { [ "$(head -n 1 "$folder/Settings.dat" 2>/dev/null)" = $'2 11000 40 200 100 200 250\r' ]; }
  within_10s saved || fail "Save Settings wrote no Settings.dat to $folder"
  stop_program

  # A Tones folder of the user's own is kept and used.
  rm "$folder/Tones" && mkdir "$folder/Tones" && cp "$work/prefix/share/sindrel/Tones/Tone001.wav" "$folder/Tones/"
  start_program
  [ -d "$folder/Tones" ] && [ ! -L "$folder/Tones" ] || fail "the user's Tones folder was replaced"
  stop_program

  # A link left by an installation that has gone is made again.
  rm -r "$folder/Tones" && ln -s /gone/share/sindrel/Tones "$folder/Tones"
  start_program
  [ "$(readlink "$folder/Tones")" = "$work/prefix/share/sindrel/Tones" ] || fail "a stale Tones link was kept"
  stop_program
}

# Starts the launcher from another folder and waits for the main window; an error box
# (the tone not found) fails.
start_program() {
  (cd / && exec "$work/prefix/bin/sindrel") &
  program=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "Dorvane|^Error$" | sed -n 1p) ||
    fail "no window appeared"
  [[ "$(xdotool getwindowname "$window")" == Dorvane* ]] || fail "an error box: $(xdotool getwindowname "$window")"
  sleep 0.5
  ! xdotool search --onlyvisible --name "^Error$" >/dev/null || fail "an error box appeared"
}

stop_program() {
  kill "$program"
  wait "$program" || true
  program=
}

# The Debian package made by CPack from the release build: its name, files, control
# fields, and an install into an empty root and a removal from it with dpkg. Exits 77
# (skipped) where dpkg-deb is missing.
check_package() {
  local build=$1 work deb
  if ! command -v dpkg-deb >/dev/null; then
    echo "SKIPPED: dpkg-deb is missing, so no Debian package can be built or read"
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  # CPack's own install rewrites the build's install manifest with the package's paths;
  # the manifest of the installation the other checks look at is put back.
  cp "$build/install_manifest.txt" "$work/install_manifest.txt"
  (cd "$build" && cpack -G DEB -B "$work" >/dev/null 2>&1) || fail "cpack failed"
  cp "$work/install_manifest.txt" "$build/install_manifest.txt"
  deb=$work/sindrel_1.1-1_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "no package $deb: $(ls "$work")"

  local expected=() executables=()
  for row in "${INSTALLED[@]}"; do
    expected+=("./usr/${row#* }")
    [ "${row%% *}" != x ] || executables+=("./usr/${row#* }")
  done
  diff <(printf '%s\n' "${expected[@]}" | sort) \
       <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort) ||
    fail "the package's files differ from an installation's"
  for file in "${executables[@]}"; do
    dpkg-deb -c "$deb" | grep -E "^-rwxr-xr-x root/root .* $file\$" >/dev/null ||
      fail "$file is not an executable owned by root"
  done

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = sindrel ] || fail "Package: $(field Package)"
  [ "$(field Version)" = 1.1-1 ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
  [ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"
  # dpkg-shlibdeps names the package of every library the programs link.
  local depends
  depends=$(field Depends)
  for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 \
                 libjpeg62-turbo libsndfile1 libemf2svg1 libwmf-0.2-7; do
    tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$library" || fail "Depends lacks $library: $depends"
  done

  # dpkg installs into an empty root of its own; dependencies are not there, so they are
  # not checked. As another user than root, a user namespace lets dpkg own the files.
  local root=$work/root as_root=()
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  [ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
  "${as_root[@]}" dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
    fail "dpkg could not install the package: $(cat "$work/dpkg.log")"
  for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "installed without $file"
  done
  local version
  version=$(env -u XDG_DATA_HOME HOME="$work/home" "$root/usr/bin/sindrel" --version) || fail "the installed sindrel does not start"
  grep -F 1.1 <<<"$version" >/dev/null || fail "the installed sindrel says: $version"
  "${as_root[@]}" dpkg --root="$root" --log=/dev/null -r sindrel >"$work/dpkg.log" 2>&1 ||
    fail "dpkg could not remove the package: $(cat "$work/dpkg.log")"
  local left
  left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
  [ -z "$left" ] || fail "the removal left: $left"
}

check=$1
shift
case $check in
  files) check_files "$@" ;;
  desktop-entry) check_desktop_entry "$@" ;;
  metainfo) check_metainfo "$@" ;;
  man-pages) check_man_pages "$@" ;;
  arguments) check_arguments "$@" ;;
  launcher) check_launcher "$@" ;;
  launcher-hidden) launcher_hidden "$@" ;;
  package) check_package "$@" ;;
  *) fail "unknown check $check" ;;
esac
