# Sourced by scripts/run and scripts/dev: starts the local platform server on loopback; it and every
# other process started through run_child stop when the calling script exits.
# The web client's default REST base and the shell's default update endpoint both use this port.
platform_port=8787

children=()
stop_children() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_children EXIT
trap 'exit 130' INT TERM HUP

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Fails at once when the port is taken.
require_free_port() {
  if port_answers "$1"; then
    echo "Port $1 is already in use: stop whatever listens there first." >&2
    exit 1
  fi
}

# Returns once the server accepts connections; fails if it exits or does not within 10 s. Arguments
# after the first go to the server (src/main.ts).
start_platform_server() {
  local top=$1 _
  shift
  require_free_port "$platform_port"
  (cd "$top/testserver" && exec node --import tsx src/main.ts --port "$platform_port" "$@") &
  children+=($!)
  for _ in $(seq 1 100); do
    kill -0 "${children[-1]}" 2>/dev/null || break
    port_answers "$platform_port" && return 0
    sleep 0.1
  done
  echo "The local platform server did not start on port $platform_port." >&2
  exit 1
}
