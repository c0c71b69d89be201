#!/bin/sh
# The private PostgreSQL cluster the test run shares (a CTest fixture):
#   cluster.sh up LINK KORVA_SERVER    make it afresh from the current build and start it
#   cluster.sh down LINK KORVA_SERVER  stop it and remove it
# The cluster lives in a private folder under the system's temporary folder
# (mode 0700, owned by the postgres user when run as root, so that user
# reaches it without any folder of the checkout being opened to others);
# LINK, in the build folder, points to it. It listens on 127.0.0.1 over TLS,
# on a port free when the run starts (several runs may share the machine).
# A cluster that cannot be made or started fails the run: the tests that need
# it then fail too, they are never skipped.
set -eu
link=$2
tool=$3

remove() {
  if [ -L "$link" ]; then
    target=$(readlink "$link")
    base=$(dirname "$target")
    case "$(basename "$base")" in
      korva-pgtest.*) rm -rf "$base" ;;
    esac
    rm -f "$link"
  elif [ -d "$link" ]; then
    rm -rf "$link"
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case "$1" in
  up)
    if [ -e "$link" ] || [ -L "$link" ]; then
      "$tool" stop "$link" >/dev/null 2>&1 || true
      remove
    fi
    mkdir -p "$(dirname "$link")"
    base=$(mktemp -d "${TMPDIR:-/tmp}/korva-pgtest.XXXXXX")
    [ "$(id -u)" = 0 ] && chown postgres: "$base"
    if ! "$tool" create --postgres "$base/cluster" --seed 7 --invoices 300 --listen "127.0.0.1:$(free_port)"; then
      rm -rf "$base"
      exit 1
    fi
    # The tables keep the statistics they were made with: the tests compare
    # the two servers' reports row for row, and where a statement leaves the
    # order open it follows the plan, which must not change under them when
    # a table another test wrote is analysed again.
    echo "autovacuum = off" >> "$base/cluster/pgdata/postgresql.conf"
    ln -s "$base/cluster" "$link"
    "$tool" start "$link"
    ;;
  down)
    if [ -e "$link" ]; then
      "$tool" stop "$link"
    fi
    remove
    ;;
  *)
    echo "uso: cluster.sh up|down LIGACAO KORVA_SERVER" >&2
    exit 2
    ;;
esac
