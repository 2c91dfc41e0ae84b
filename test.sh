#!/usr/bin/env bash
# Builds Quiverton and runs every test, with private MariaDB and PostgreSQL
# servers on loopback that are stopped afterwards.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh scripts/packages-run.txt scripts/packages-test.txt
# A build folder that run.sh configured before GoogleTest was installed gets the tests now.
if [ -f build/CMakeCache.txt ] && [ ! -f build/tests/CTestTestfile.cmake ]; then cmake build >/dev/null; fi
scripts/build.sh

# The servers' data lives in memory when there is room: creating and dropping
# a test database is then no longer bound by the disk's flushes.
tmp=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 2000000 ]; then
  tmp=/dev/shm
fi
work=$(mktemp -d "$tmp/quiverton-test.XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() { # command, what
  for _ in $(seq 1 100); do if eval "$1" >/dev/null 2>&1; then return 0; fi; sleep 0.2; done
  echo "$2 did not start" >&2; return 1
}

# MariaDB, its temporary tables in a folder of its own (nothing else on the
# machine can take their files). Every test creates its tables and drops them: in the shared
# tablespace (no file per table) that takes about 40 % less time.
my_port=$(free_port)
mkdir -p "$work/mariadb/tmp"
mariadb-install-db --user=root --datadir="$work/mariadb/data" --auth-root-authentication-method=normal \
  --skip-test-db >"$work/mariadb/install.log" 2>&1
mariadbd --user=root --datadir="$work/mariadb/data" --socket="$work/mariadb/sock" --port="$my_port" \
  --bind-address=127.0.0.1 --skip-name-resolve --log-error="$work/mariadb/error.log" \
  --pid-file="$work/mariadb/pid" --tmpdir="$work/mariadb/tmp" --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 \
  --innodb-flush-method=nosync --skip-innodb-doublewrite --skip-sync-frm --innodb-file-per-table=0 --max-connections=500 &
pids+=($!)
wait_for "mariadb --socket='$work/mariadb/sock' -uroot -e 'SELECT 1'" "MariaDB"
mariadb --socket="$work/mariadb/sock" -uroot -e "
  CREATE USER 'qvtest'@'%' IDENTIFIED BY 'qvtest';
  GRANT ALL PRIVILEGES ON *.* TO 'qvtest'@'%' WITH GRANT OPTION;
  FLUSH PRIVILEGES;"
export QUIVERTON_TEST_MYSQL="mysql://qvtest:qvtest@127.0.0.1:$my_port"

# PostgreSQL (initdb and postgres refuse root: run them as postgres)
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
pg_port=$(free_port)
mkdir -p "$work/pg"
chown postgres "$work/pg"
runuser -u postgres -- "$pg_bin/initdb" -D "$work/pg/data" -A trust -U postgres >"$work/pg.log" 2>&1
runuser -u postgres -- "$pg_bin/postgres" -D "$work/pg/data" -h 127.0.0.1 -p "$pg_port" -k "$work/pg" \
  -c fsync=off -c max_connections=300 >>"$work/pg.log" 2>&1 &
pids+=($!)
wait_for "runuser -u postgres -- psql -h '$work/pg' -p '$pg_port' -U postgres -c 'SELECT 1'" "PostgreSQL"
runuser -u postgres -- psql -q -h "$work/pg" -p "$pg_port" -U postgres \
  -c "CREATE ROLE qvtest LOGIN SUPERUSER PASSWORD 'qvtest';" >/dev/null
export QUIVERTON_TEST_PGSQL="psql://qvtest:qvtest@127.0.0.1:$pg_port"

# CUPS: a print server of its own on loopback (not the system's), with two
# queues, "Bureau" (the default) and "Atelier", each sending to an IPP printer
# that keeps every job it receives, document and attributes, in
# $QUIVERTON_TEST_CUPS/<queue>/ for the tests to read back.
cups="$work/cups"
mkdir -p "$cups/etc" "$cups/spool" "$cups/cache" "$cups/state" "$cups/log" "$cups/tmp"
# ippeveprinter will not start without a D-Bus system bus for its DNS-SD,
# which it does not use here (-r off): a private bus does.
dbus-daemon --session --address="unix:path=$cups/bus.sock" --nofork --nopidfile </dev/null >"$cups/log/dbus.log" 2>&1 &
pids+=($!)
wait_for "[ -S '$cups/bus.sock' ]" "D-Bus"
declare -A ipp_port
for queue in Bureau Atelier; do
  ipp_port[$queue]=$(free_port)
  mkdir -p "$cups/jobs/$queue" "$cups/ipp-$queue"
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$cups/bus.sock" QV_JOBS_DIR="$cups/jobs/$queue" \
    ippeveprinter -p "${ipp_port[$queue]}" -n localhost -r off -f application/pdf -d "$cups/ipp-$queue" \
    -c "$PWD/scripts/cups-keep-job" "$queue" </dev/null >"$cups/log/ipp-$queue.log" 2>&1 &
  pids+=($!)
done
cups_port=$(free_port)
cat >"$cups/etc/cupsd.conf" <<EOF
Listen 127.0.0.1:$cups_port
Listen $cups/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
cat >"$cups/etc/cups-files.conf" <<EOF
ServerRoot $cups/etc
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
EOF
cupsd -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" </dev/null >"$cups/log/cupsd.log" 2>&1 &
pids+=($!)
export CUPS_SERVER="$cups/cups.sock"
wait_for "lpstat -r | grep -qx 'scheduler is running'" "CUPS"
for queue in Bureau Atelier; do
  wait_for "/usr/bin/python3 -c 'import socket; socket.create_connection((\"127.0.0.1\", ${ipp_port[$queue]}), 1)'" \
    "The IPP printer $queue"
  # (Printer drivers are said to be deprecated: the message goes to the log.)
  lpadmin -p "$queue" -E -v "ipp://localhost:${ipp_port[$queue]}/ipp/print" -P "$PWD/scripts/cups-test-printer.ppd" \
    2>>"$cups/log/lpadmin.log"
done
lpadmin -d Bureau
export QUIVERTON_TEST_CUPS="$cups/jobs"

# The fresh schema of each engine, built once for the run and copied for each test.
export QUIVERTON_TEST_TEMPLATES="$work/templates"

cd build
# Twice as many tests as cores: a test spends much of its time waiting (on a
# server, a child process, its own start), and on two cores -j4 took 60 % of
# the time of -j2.
ctest --output-on-failure --no-tests=error -j"$(( ${QV_JOBS:-$(nproc)} * 2 ))" "$@"
