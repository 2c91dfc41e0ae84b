#!/usr/bin/env bash
# The tour at load 8 on two cores, as bench/README.md's load-8 table measures
# it: eight busy loops on the tour's two cores, the engine's server pinned
# there too (the other servers on two other cores, idle), MariaDB's indexes
# read once first (as a server that has been running holds them), one run of
# each action with the margin asked of a loaded machine. Each target alone,
# one after the other, RUNS times; with --at-once, the targets' tours at once
# on the same two cores (a mill with one server box), their servers all there.
#
#   QV_MARIADB_PID=… QV_POSTGRES_PID=… bench/tour_load8.sh [--at-once] OUT RUNS TARGET…
#
# Each tour's table goes to OUT-<engine>-<n>.md (OUT-atonce-<n>.md), with the
# conditions it ran in as its last lines: the load average, and how busy the
# machine's other cores were (the machine is shared), from /proc/stat.
#   QV_LOAD_CORES  the tour's cores (default 2,3)
#   QV_IDLE_CORES  where the servers not measured wait (default 6,7)
#   QV_TOUR        the tour's binary (default build/bench/mill_tour)
set -euo pipefail
cd "$(dirname "$0")/.."
atonce=0
if [ "${1:-}" = --at-once ]; then atonce=1; shift; fi
[ $# -ge 3 ] || { echo "usage: $0 [--at-once] OUT RUNS TARGET…" >&2; exit 2; }
out=$1 runs=$2
shift 2
cores=${QV_LOAD_CORES:-2,3}
idle=${QV_IDLE_CORES:-6,7}
tour=${QV_TOUR:-build/bench/mill_tour}

# A server and every process it has started (PostgreSQL's backends are its
# children; those started later inherit the postmaster's cores).
pin() { # pid cores
  [ -n "$1" ] || return 0
  taskset -a -p -c "$2" "$1" >/dev/null
  for child in $(pgrep -P "$1" || true); do taskset -a -p -c "$2" "$child" >/dev/null; done
}

engine() {
  case $1 in sqlite:*) echo sqlite ;; mysql:*) echo mariadb ;; *) echo postgresql ;; esac
}

# Every index of a MariaDB mill read once (the clustered one is the table).
warm() { # mysql://user:pass@host:port/db
  local rest=${1#mysql://} user pass host port db
  user=${rest%%:*} rest=${rest#*:}
  pass=${rest%%@*} rest=${rest#*@}
  host=${rest%%:*} rest=${rest#*:}
  port=${rest%%/*} db=${rest#*/}
  local sql=(mariadb -u"$user" -p"$pass" -h"$host" -P"$port" -N "$db")
  "${sql[@]}" -e "SELECT DISTINCT table_name, index_name FROM information_schema.statistics WHERE table_schema = DATABASE()" |
    while read -r table index; do
      "${sql[@]}" -e "SELECT COUNT(*) FROM \`$table\` FORCE INDEX (\`$index\`)" >/dev/null
    done
}

# Ticks busy and total of the cores outside the tour's, from /proc/stat.
outside() {
  awk -v cores="$cores" 'BEGIN { n = split(cores, c, ","); for (i = 1; i <= n; i++) mine["cpu" c[i]] = 1 }
    /^cpu[0-9]/ && !($1 in mine) { t = 0; for (i = 2; i <= 9; i++) t += $i; busy += t - $5 - $6; total += t }
    END { print busy, total }' /proc/stat
}

run() { # file targets…
  local file=$1 loops=() before after
  shift
  for _ in 1 2 3 4 5 6 7 8; do
    taskset -c "$cores" sh -c 'while :; do :; done' &
    loops+=($!)
  done
  sleep 5
  before=$(outside)
  local start load0
  start=$(date -u +%FT%TZ) load0=$(cut -d' ' -f1 /proc/loadavg)
  taskset -c "$cores" "$tour" --runs 1 --cap 60 --margin 0.7 --settings new "$@" >"$file" || true
  after=$(outside)
  kill "${loops[@]}"
  wait "${loops[@]}" 2>/dev/null || true
  read -r b0 t0 <<<"$before"
  read -r b1 t1 <<<"$after"
  printf '\nconditions: started %s, load average %s at the start, %s at the end; the other cores %d %% busy\n' \
    "$start" "$load0" "$(cut -d' ' -f1 /proc/loadavg)" $(( t1 > t0 ? 100 * (b1 - b0) / (t1 - t0) : 0 )) >>"$file"
}

for target in "$@"; do [[ $target == mysql:* ]] && warm "$target"; done
for n in $(seq 1 "$runs"); do
  if [ $atonce = 1 ]; then
    pin "${QV_MARIADB_PID:-}" "$cores"
    pin "${QV_POSTGRES_PID:-}" "$cores"
    run "$out-atonce-$n.md" "$@"
    continue
  fi
  for target in "$@"; do
    e=$(engine "$target")
    pin "${QV_MARIADB_PID:-}" "$([ "$e" = mariadb ] && echo "$cores" || echo "$idle")"
    pin "${QV_POSTGRES_PID:-}" "$([ "$e" = postgresql ] && echo "$cores" || echo "$idle")"
    [ "$e" = mariadb ] && warm "$target"
    run "$out-$e-$n.md" "$target"
  done
done
pin "${QV_MARIADB_PID:-}" "$idle"
pin "${QV_POSTGRES_PID:-}" "$idle"
