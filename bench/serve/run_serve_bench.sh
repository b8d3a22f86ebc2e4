#!/usr/bin/env bash
# potential-serve under wrk on loopback: cold tiles (no cache) of levels 0-8
# of the default view and at limit 32767, and warm tiles (from the cache,
# and 304 answers, which wrk can no longer read), at 1, 16 and 256 connections; then the plain loop that
# renders and encodes the same cold tiles without HTTP. Bounded: each run
# lasts SECONDS (default 5). Usage: run_serve_bench.sh BUILD_DIR [SECONDS]
# With SERVE_CPUS and LOAD_CPUS set (taskset's lists, such as 0,1 and 2-5)
# the server and the plain loop run on the first processors alone and wrk on
# the others.
set -euo pipefail

build=${1:?usage: run_serve_bench.sh BUILD_DIR [SECONDS]}
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
serve=$build/tools/potential-serve
loop=$build/bench/serve_tile_loop
work=$(mktemp -d)
on_server_cpus=()
on_load_cpus=()
[ -n "${SERVE_CPUS:-}" ] && on_server_cpus=(taskset -c "$SERVE_CPUS")
[ -n "${LOAD_CPUS:-}" ] && on_load_cpus=(taskset -c "$LOAD_CPUS")
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

port=18473
start_server() {
  # wrk opens every connection from 127.0.0.1: the per-address limit is raised
  # with the queue, to measure throughput.
  "${on_server_cpus[@]}" "$serve" --listen "127.0.0.1:$port" --queue 1024 --max-connections-per-address 1024 "$@" 2>/dev/null &
  server=$!
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && return; sleep 0.05; done
  echo "potential-serve did not start" >&2; exit 1
}
stop_server() { kill "$server"; wait "$server" || true; server=; }

# tiles/s, p50 and p99 of one wrk run, and any error counts it reports.
measure() {
  local label=$1 connections=$2 paths=$3
  local threads=$(( connections < 2 ? 1 : 2 ))
  local out
  out=$("${on_load_cpus[@]}" wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency -s "$here/tiles.lua" \
        "http://127.0.0.1:$port" -- "$paths")
  local rate p50 p99 errors
  rate=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr -s ' ' | paste -sd';' || true)
  printf '%-28s %5s conns %10s tiles/s  p50 %9s  p99 %9s  %s\n' "$label" "$connections" "$rate" "$p50" "$p99" "$errors"
}

/usr/bin/python3 "$here/tile_paths.py" "" >"$work/default"
/usr/bin/python3 "$here/tile_paths.py" "maxiter=32767" >"$work/deep"

start_server --cache-mb 0
for c in 1 16 256; do measure "cold, default view" "$c" "$work/default"; done
for c in 1 16 256; do measure "cold, limit 32767" "$c" "$work/deep"; done
stop_server

start_server --cache-mb 64
while read -r path; do
  tag=$(curl -sf -D - -o /dev/null "http://127.0.0.1:$port$path" | awk 'tolower($1) == "etag:" {print $2}' | tr -d '\r')
  printf '%s %s\n' "$path" "$tag"
done <"$work/default" >"$work/tagged"
for c in 1 16 256; do measure "warm, cached 200" "$c" "$work/default"; done
# A 304 carries the Content-Length of the 200's body, as HTTP allows, and
# wrk 4.1's parser then waits for a body that never comes: it cannot measure
# 304s any more.
echo "warm, 304: not measured (wrk waits for a 304's body when it has a Content-Length)"
stop_server

echo "plain loop, render + encode, no HTTP:"
echo "  default view: $("${on_server_cpus[@]}" "$loop" "$work/default" "$seconds")"
echo "  limit 32767:  $("${on_server_cpus[@]}" "$loop" "$work/deep" "$seconds")"
