#!/bin/sh
# A throwaway PostgreSQL server for tests, in a folder of its own:
#   postgres-server.sh start DIR   makes the cluster on first use (DIR/data), starts it
#                                  listening only on a Unix socket in DIR
#   postgres-server.sh stop DIR    stops it (fast); the data stays for another start
# Connect through the socket folder: psql -h DIR -U postgres, or the URL
#   postgresql:///postgres?host=DIR&user=postgres
# The superuser "postgres" may connect over the socket without a password; any other
# user needs its password (scram-sha-256), so tests can try password files.
#
# The server refuses to run as root and tests run as root: it runs as the system user
# postgres, in a mount namespace of its own whose /dev/null is a null device made here
# (the machine's /dev/null is not writable by other users, and is never touched).
set -eu
action=$1
dir=$2
bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$bin/pg_ctl" ] || { echo "postgres-server.sh: no PostgreSQL server programs (postgresql package)" >&2; exit 2; }
id postgres >/dev/null 2>&1 || { echo "postgres-server.sh: no system user postgres" >&2; exit 2; }

if [ "${POSTGRES_SERVER_INSIDE:-}" != 1 ]; then
    mkdir -p "$dir"
    chmod 755 "$dir"
    chown postgres "$dir"
    # The same script again, inside a private mount namespace.
    exec env POSTGRES_SERVER_INSIDE=1 PG_BIN="$bin" unshare -m --propagation private "$0" "$action" "$dir"
fi

[ -c "$dir/null" ] || mknod -m 666 "$dir/null" c 1 3
mount --bind "$dir/null" /dev/null
as_postgres() { runuser -u postgres -- "$@"; }

case "$action" in
start)
    if [ ! -f "$dir/data/PG_VERSION" ]; then
        as_postgres "$bin/initdb" -D "$dir/data" -U postgres -A trust --no-sync -E UTF8 --locale=C \
            >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
        printf 'local all postgres trust\nlocal all all scram-sha-256\n' >"$dir/data/pg_hba.conf"
    fi
    as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -c listen_addresses= -c fsync=off -c max_connections=50" start >/dev/null \
        || { cat "$dir/server.log" >&2; exit 1; }
    ;;
stop)
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
*)
    echo "usage: postgres-server.sh start|stop DIR" >&2
    exit 2
    ;;
esac
