#!/bin/sh
# Runs a Windows program under Wine, for CMake and CTest: quietly, and with
# Wine's own messages off so that standard error holds only the program's.
# WINEPREFIX, when set, says which Wine prefix to use.
#
# Wine 8 now and then fails on its own way out, after the program has
# ended: glibc's loader asserts in dl-fini.c ("Inconsistency detected by
# ld.so") and the run ends with status 127, whatever the program returned.
# So the program's output is held back until it ends, and a run that failed
# that way is made once more, on its input opened again; the output shown is
# that of the run that counts. WINE_RUN_LOG, when set, names a file that
# gets a line for each such run. Input from a pipe cannot be read twice: it
# is run as it is.
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
if [ ! -f /dev/stdin ] && [ ! -c /dev/stdin ]; then
  exec wine "$@"
fi

held=$(mktemp -d) || exit 1
trap 'rm -rf "$held"' EXIT
for attempt in 1 2; do
  wine "$@" </dev/stdin >"$held/out" 2>"$held/err"
  status=$?
  if [ "$attempt" -eq 1 ] && [ "$status" -ne 0 ] &&
    grep -q '^Inconsistency detected by ld\.so: dl-fini\.c' "$held/err"; then
    [ -z "${WINE_RUN_LOG:-}" ] || echo "Wine failed on its way out, run again: $*" >>"$WINE_RUN_LOG"
    continue
  fi
  break
done
cat "$held/out"
cat "$held/err" >&2
exit "$status"
