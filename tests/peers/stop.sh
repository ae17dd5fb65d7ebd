#!/usr/bin/env bash
# Ends the peers that start.sh started for <peers-dir>: each by the process id in its pid file,
# and only when that process still runs with this run folder on its command line (a stale
# pid file must not end someone else's process). The ctest fixture cleanup of "http_peers".
#   stop.sh <peers-dir>
set -uo pipefail
RUN=$(cd "${1:?peers dir}" 2>/dev/null && pwd)/run
[ -d "$RUN" ] || exit 0

is_ours() {
  [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' < "/proc/$1/cmdline" | grep -qF -- "$RUN"
}

# A zombie waits for a parent that may reap late (start.sh has gone): it counts as ended.
is_running() {
  [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

children_of() {
  ps -o pid= --ppid "$1" 2>/dev/null
}

rm -f "$RUN/peers.env"  # tests started later must not find ports of peers that are gone
pids=()
for pidfile in "$RUN"/*.pid; do
  [ -f "$pidfile" ] || continue
  pid=$(cat "$pidfile" 2>/dev/null)
  [[ "$pid" =~ ^[0-9]+$ ]] && is_ours "$pid" || continue
  # nginx's workers carry no path of ours: remember them in case the master must be killed.
  pids+=("$pid" $(children_of "$pid"))
  kill -TERM "$pid" 2>/dev/null
done

alive=()
for _ in $(seq 1 50); do
  alive=()
  for pid in "${pids[@]}"; do is_running "$pid" && alive+=("$pid"); done
  [ ${#alive[@]} -eq 0 ] && break
  sleep 0.1
done
for pid in "${alive[@]}"; do kill -KILL "$pid" 2>/dev/null; done
rm -f "$RUN"/*.pid
exit 0
