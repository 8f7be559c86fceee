#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL cluster: initdb into a
# temporary folder, a server that listens only on a Unix socket in that folder,
# the command with HARVANE_TEST_PG_URL naming a fresh database, then the
# server stopped and the folder removed, whatever the command did.
#
#   scripts/with-postgres.sh ctest --test-dir build -R Store
#
# No system service is used or touched. initdb refuses to run as root, so as
# root the cluster belongs to the `postgres` user (Debian's postgresql package
# makes it) and the folder is handed to it; as a normal user the cluster is
# that user's own.
set -euo pipefail

bindir=${HARVANE_PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for v in 17 16 15 14 13; do
    if [ -x "/usr/lib/postgresql/$v/bin/initdb" ]; then
      bindir=/usr/lib/postgresql/$v/bin
      break
    fi
  done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "with-postgres: no PostgreSQL server found (install the postgresql package)" >&2
  exit 1
fi

dir=$(mktemp -d /tmp/harvane-pg.XXXXXX)
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  as_owner=(runuser -u "$owner" --)
  chown "$owner" "$dir"
else
  as_owner=()
fi

stop() {
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT

"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -A trust -U harvane -E UTF8 >"$dir/initdb.log" 2>&1 || {
  cat "$dir/initdb.log" >&2
  exit 1
}
"${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-k $dir -c listen_addresses='' -c fsync=off -c max_connections=60" start >/dev/null || {
  cat "$dir/server.log" >&2
  exit 1
}
# The tests get a database of their own that the role `harvane` owns, and a
# role without any rights beyond it, for the tests of the grants.
"$bindir/psql" -h "$dir" -U harvane -d postgres -q -v ON_ERROR_STOP=1 \
  -c "CREATE DATABASE harvane_test" >/dev/null

export HARVANE_TEST_PG_URL="postgresql://harvane@/harvane_test?host=$dir"
export HARVANE_TEST_PG_SOCKET_DIR="$dir"
export HARVANE_TEST_PG_BINDIR="$bindir"
echo "with-postgres: cluster on $dir ($HARVANE_TEST_PG_URL)" >&2
"$@"
