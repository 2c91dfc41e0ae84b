#!/usr/bin/env bash
# Runs upgrade_bench on a private MariaDB server on loopback (as ./test.sh
# starts one), stopped afterwards. Arguments go to the benchmark.
#   bench/upgrade_bench.sh [--scale 0.5] [--receipts 100000] [--ops 1000000]
#   QV_BENCH_DIR   where the server's data lives (default: /dev/shm or /tmp)
#   QV_BENCH_BINS  benchmark builds to run one after the other on the same
#                  mill, e.g. an older build's copy and this one
#                  (default: build/bench/upgrade_bench)
set -euo pipefail
cd "$(dirname "$0")/.."
read -r -a benches <<<"${QV_BENCH_BINS:-build/bench/upgrade_bench}"
for b in "${benches[@]}"; do
  [ -x "$b" ] || { echo "$b: build it first (QV_JOBS=2 scripts/build.sh upgrade_bench)" >&2; exit 1; }
done
# In memory when there is room (the two databases take about 3 GB), as ./test.sh does.
dir=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 8000000 ]; then
  dir=/dev/shm
fi
work=$(mktemp -d "${QV_BENCH_DIR:-$dir}/quiverton-bench.XXXXXX")
chmod 755 "$work"
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mariadb-install-db --user=root --datadir="$work/data" --auth-root-authentication-method=normal \
  --skip-test-db >"$work/install.log" 2>&1
mariadbd --user=root --datadir="$work/data" --socket="$work/sock" --port="$port" \
  --bind-address=127.0.0.1 --skip-name-resolve --log-error="$work/error.log" --pid-file="$work/pid" --tmpdir="$work" \
  --innodb-buffer-pool-size=512M --innodb-flush-log-at-trx-commit=2 --skip-innodb-doublewrite &
pid=$!
for _ in $(seq 1 100); do
  if mariadb --socket="$work/sock" -uroot -e 'SELECT 1' >/dev/null 2>&1; then break; fi
  sleep 0.2
done
mariadb --socket="$work/sock" -uroot -e "
  CREATE USER 'qvbench'@'%' IDENTIFIED BY 'qvbench';
  GRANT ALL PRIVILEGES ON *.* TO 'qvbench'@'%';"
for b in "${benches[@]}"; do
  echo "== $b"
  "$b" "$@" "mysql://qvbench:qvbench@127.0.0.1:$port/mill"
done
