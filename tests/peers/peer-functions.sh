# Shell functions the peer start scripts share; sourced after they set RUN (the run folder) and
# DIR (the peers folder that stop.sh takes).

# Prints the message and the tails of the peers' logs, ends what was started, exits 1.
fail() {
  echo "$(basename "$0"): $*" >&2
  for log in "$RUN"/*.log "$RUN"/*.out; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  bash "$(dirname "${BASH_SOURCE[0]}")/stop.sh" "$DIR" || true
  exit 1
}

wait_for_port() {  # host port
  local i
  for i in $(seq 1 100); do
    (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null && return 0
    sleep 0.05
  done
  fail "nothing answers on $1 port $2"
}
