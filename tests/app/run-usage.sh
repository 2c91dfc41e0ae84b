#!/usr/bin/env bash
# $1: run.sh. Its usage, and its refusal of an unknown switch, come before it
# installs, builds or starts anything.
set -u
run=$1
help=$("$run" --help) || { echo "--help failed"; exit 1; }
grep -q '^Usage: ./run.sh' <<<"$help" || { echo "no usage: $help"; exit 1; }
grep -q '/executebatch' <<<"$help" || { echo "usage lacks /executebatch"; exit 1; }
# A value that looks like a switch is the switch's value, not a switch.
err=$("$run" /database 2 /executebatch nothing --bogus 2>&1 >/dev/null)
rc=$?
[ "$rc" -eq 2 ] || { echo "unknown switch: exit $rc"; exit 1; }
grep -q 'unknown switch: --bogus' <<<"$err" || { echo "no message: $err"; exit 1; }
grep -q '^Usage: ./run.sh' <<<"$err" || { echo "no usage after the message"; exit 1; }
echo ok
