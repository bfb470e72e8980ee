#!/usr/bin/env bash
# Cold start to the first painted page, and the idle memory of the whole process tree, for the shell
# against a bare GTK window with one web view, alternating runs. Usage: bench/startup.sh [RUNS]
# SHELL_BINARY names another build of the shell (to compare two). Needs a display, e.g.: xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bench/startup.sh
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
shell="${SHELL_BINARY:-$top/build/shell/src/vornel}"
bare="$top/build/shell/bench/bare_webview"
idle_seconds=${IDLE_SECONDS:-5}

tree_pids() {
  local pids=$1 all=$1
  while [ -n "$pids" ]; do
    local next=""
    for p in $pids; do next="$next $(cat /proc/"$p"/task/*/children 2>/dev/null || true)"; done
    pids=$(echo $next)
    all="$all $pids"
  done
  echo $all
}

pss_kib() {
  local total=0
  for p in $(tree_pids "$1"); do
    local v
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    total=$((total + ${v:-0}))
  done
  echo $total
}

# Milliseconds from launch until the window's centre shows the page's #1a1a1c.
measure() {
  local binary=$1 home
  home=$(mktemp -d)
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  local start end pid
  start=$(date +%s%N)
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" "$binary" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    local id
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"Vornel": /{print $1; exit}')
    if [ -n "$id" ] && [[ $(xwininfo -id "$id" 2>/dev/null) == *IsViewable* ]]; then
      local colour
      colour=$(import -window "$id" png:- 2>/dev/null | /usr/bin/convert png:- -format '%[hex:u.p{600,700}]' info: 2>/dev/null)
      if [ "${colour:0:6}" = "1A1A1C" ]; then break; fi
    fi
    sleep 0.01
  done
  end=$(date +%s%N)
  sleep "$idle_seconds"
  local pss
  pss=$(pss_kib "$pid")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$(((end - start) / 1000000)) $pss"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
results=$(mktemp -d "${TMPDIR:-/tmp}/vornel-startup.XXXXXX")
trap 'rm -rf "$results"' EXIT
for _ in $(seq 1 "$runs"); do
  measure "$shell" >>"$results/shell.txt"
  measure "$bare" >>"$results/bare.txt"
done
kill "$wm" 2>/dev/null || true

shell_ms=$(cut -d' ' -f1 "$results/shell.txt" | median)
bare_ms=$(cut -d' ' -f1 "$results/bare.txt" | median)
shell_kib=$(cut -d' ' -f2 "$results/shell.txt" | median)
bare_kib=$(cut -d' ' -f2 "$results/bare.txt" | median)
echo "runs: $runs (median), idle ${idle_seconds}s before the memory reading"
echo "start to painted: shell ${shell_ms} ms, bare web view ${bare_ms} ms, ratio $(awk "BEGIN{printf \"%.2f\", $shell_ms/$bare_ms}")"
echo "idle PSS of the process tree: shell $((shell_kib / 1024)) MiB, bare web view $((bare_kib / 1024)) MiB, ratio $(awk "BEGIN{printf \"%.2f\", $shell_kib/$bare_kib}")"
