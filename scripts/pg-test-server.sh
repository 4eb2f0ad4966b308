#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests.
#   pg-test-server.sh start DIR PORT   fresh cluster in DIR/data, listening on 127.0.0.1:PORT
#   pg-test-server.sh stop  DIR PORT   stops it and removes its data (the log stays)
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
data="$dir/data"
log="$dir/server.log"

as_server() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  if [[ -f "$data/postmaster.pid" ]]; then
    as_server "$bin/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  rm -rf "$data"
}

case "$cmd" in
  start)
    [[ -x "$bin/initdb" ]] || { echo "pg-test-server: $bin/initdb not found (install postgresql-15)" >&2; exit 1; }
    mkdir -p "$dir"
    stop_server
    [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
    [[ $(id -u) -eq 0 ]] && chmod 700 "$dir"
    if ! as_server "$bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C --no-sync \
        >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
    cat >"$data/pg_hba.conf" <<HBA
# Loopback TCP only; no other address, no Unix socket.
host all all 127.0.0.1/32 trust
HBA
    cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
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
    if ! as_server "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 -o "-p $port" start >/dev/null; then
      echo "pg-test-server: the server did not start on 127.0.0.1:$port (port in use? see $log)" >&2
      tail -n 20 "$log" >&2 || true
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
