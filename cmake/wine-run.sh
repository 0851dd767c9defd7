#!/bin/sh
# Runs a Windows program under Wine, for CMake and CTest: quietly, and with
# Wine's own messages off so that standard error holds only the program's.
# WINEPREFIX, when set, says which Wine prefix to use.
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
exec wine "$@"
