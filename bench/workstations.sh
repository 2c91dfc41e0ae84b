#!/usr/bin/env bash
# The several-workstations soak at full length: 8 workstations for 10 minutes
# on MariaDB and on PostgreSQL, both at once, on the private loopback servers
# that test.sh starts and stops. QV_SOAK_WORKSTATIONS and QV_SOAK_SECONDS
# change the length, QV_SOAK_SEED the random draws; QV_SOAK_TESTS picks the
# mode: the random draws by default, '^workstations_soak_' for the named
# kinds in turn.
set -euo pipefail
cd "$(dirname "$0")/.."
export QV_SOAK_WORKSTATIONS="${QV_SOAK_WORKSTATIONS:-8}" QV_SOAK_SECONDS="${QV_SOAK_SECONDS:-600}"
exec ./test.sh -R "${QV_SOAK_TESTS:-^workstations_random_}" -V "$@"
