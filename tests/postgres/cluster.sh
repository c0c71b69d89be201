#!/bin/sh
# The private PostgreSQL cluster the test run shares (a CTest fixture):
#   cluster.sh up DIR KORVA_SERVER    make it afresh from the current build and start it
#   cluster.sh down DIR KORVA_SERVER  stop it
# A cluster that cannot be made or started fails the run: the tests that need
# it then fail too, they are never skipped.
set -eu
dir=$2
tool=$3
case "$1" in
  up)
    if [ -d "$dir" ]; then
      "$tool" stop "$dir" >/dev/null 2>&1 || true
      rm -rf "$dir"
    fi
    mkdir -p "$(dirname "$dir")"
    "$tool" create --postgres "$dir" --seed 7 --invoices 300
    # The tables keep the statistics they were made with: the tests compare
    # the two servers' reports row for row, and where a statement leaves the
    # order open it follows the plan, which must not change under them when
    # a table another test wrote is analysed again.
    echo "autovacuum = off" >> "$dir/pgdata/postgresql.conf"
    "$tool" start "$dir"
    ;;
  down)
    [ -d "$dir" ] && "$tool" stop "$dir"
    ;;
  *)
    echo "uso: cluster.sh up|down PASTA KORVA_SERVER" >&2
    exit 2
    ;;
esac
