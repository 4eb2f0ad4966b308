#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests.
#   pg-test-server.sh start DIR PORT   fresh cluster listening on 127.0.0.1:PORT
#   pg-test-server.sh stop  DIR PORT   stops it and removes its data (the log stays in DIR)
# The cluster lives in a fresh temporary folder of its own (under CRV_PG_TMP, default /tmp)
# that the server's user owns, not in DIR: DIR is usually inside a checkout, which the
# `postgres` user may not be able to enter (a clone in a private home). DIR keeps the
# folder's name (DIR/cluster), the logs, and nothing the server needs.
# Trust authentication on the loopback address only, no Unix socket for others, durability
# settings off (the data is thrown away). Run as root, the server runs as `postgres`.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
port=${3:-}
if [[ -z "$cmd" || -z "$dir" || -z "$port" || ! "$port" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 start|stop DIR PORT" >&2
  exit 2
fi
bin=${CRV_PG_BIN:-/usr/lib/postgresql/15/bin}
base=${CRV_PG_TMP:-/tmp}
pointer="$dir/cluster"
log="$dir/server.log"

as_server() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The cluster folder this DIR started, when it is one of ours.
cluster_folder() {
  [[ -f "$pointer" ]] || return 1
  local c
  c=$(<"$pointer")
  [[ "$c" == "$base"/crv-pg-* && -d "$c" && ! -L "$c" ]] || return 1
  printf '%s\n' "$c"
}

stop_server() {
  local c
  if c=$(cluster_folder); then
    if [[ -f "$c/data/postmaster.pid" ]]; then
      as_server "$bin/pg_ctl" -D "$c/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
    fi
    [[ -f "$c/server.log" ]] && cp "$c/server.log" "$log" 2>/dev/null || true
    rm -rf "$c"
  fi
  rm -f "$pointer"
}

case "$cmd" in
  start)
    [[ -x "$bin/initdb" ]] || { echo "pg-test-server: $bin/initdb not found (install postgresql-15)" >&2; exit 1; }
    mkdir -p "$dir"
    stop_server
    # Made by the server's user, so it owns the folder (mode 0700) and needs no way through DIR.
    cluster=$(as_server mktemp -d "$base/crv-pg-XXXXXXXX")
    printf '%s\n' "$cluster" >"$pointer"
    data="$cluster/data"
    if ! as_server "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C --no-sync \
        >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      stop_server
      exit 1
    fi
    as_server tee "$data/pg_hba.conf" >/dev/null <<HBA
# Loopback TCP only; no other address, no Unix socket.
host all all 127.0.0.1/32 trust
HBA
    as_server tee -a "$data/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$cluster'
unix_socket_permissions = 0700
max_connections = 200
shared_buffers = 64MB
fsync = off
synchronous_commit = off
full_page_writes = off
wal_level = minimal
max_wal_senders = 0
logging_collector = off
CONF
    if ! as_server "$bin/pg_ctl" -D "$data" -l "$cluster/server.log" -w -t 60 -o "-p $port" start >/dev/null; then
      echo "pg-test-server: the server did not start on 127.0.0.1:$port (port in use?)" >&2
      tail -n 20 "$cluster/server.log" >&2 || true
      stop_server
      exit 1
    fi
    echo "pg-test-server: running on 127.0.0.1:$port (data $data)"
    ;;
  stop)
    stop_server
    echo "pg-test-server: stopped"
    ;;
  *)
    echo "usage: $0 start|stop DIR PORT" >&2
    exit 2
    ;;
esac
