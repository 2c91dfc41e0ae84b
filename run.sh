#!/usr/bin/env bash
# Builds Quiverton and starts it on its embedded SQLite database.
# Arguments are passed to the program (for example: ./run.sh /executebatch nothing).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
Usage: ./run.sh [switch]...

Builds Quiverton and starts it on the database its connection settings name
(the embedded SQLite file the first time). The switches go to the program:

  /database N         opens connection N of database.dat for this run (when
                      its Set is empty); a connection is an address such as
                      mysql://server:3306/quiverton, psql://server:5432/quiverton
                      or sqlite://path (README: "A workstation on a server")
  /user NAME          the program's user for this run
  /pass PASSWORD      that user's password
  /execute WORD       runs a command word once the main window is open
  /executebatch WORD  runs a command word without windows, then ends
  /executescript FILE runs each line of FILE as a command word, then ends
  /backup             makes the automatic backup, then ends
  /safemode           starts without plug-ins and without upgrading the database
  /debug              a failure ends the program with its report
  /debugfab           the batch window shows its details
  /logsql             writes every SQL statement to the log
  --help              this text
USAGE
}
# An unknown switch would be ignored by the program: say what it takes instead.
expects_value=
for arg in "$@"; do
  if [ -n "$expects_value" ]; then expects_value=; continue; fi
  case "${arg,,}" in
    --help|-h|/\?|/help) usage; exit 0 ;;
    /database|/user|/pass|/execute|/executebatch|/executescript) expects_value=1 ;;
    /safemode|/backup|/debug|/debugfab|/logsql) ;;
    -*|/*) echo "run.sh: unknown switch: $arg" >&2; usage >&2; exit 2 ;;
  esac
done
scripts/ensure-packages.sh scripts/packages-run.txt
# The program alone (its libraries and shipped files): test.sh builds the tests.
scripts/build.sh quiverton
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running without windows (QT_QPA_PLATFORM=offscreen)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/quiverton "$@"
