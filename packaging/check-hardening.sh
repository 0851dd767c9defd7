#!/usr/bin/env bash
# Checks that each shipped Linux program was built hardened, with Debian's
# hardening-check and, where that tool cannot see into a static program,
# with the program's own machine code.
#
# hardening-check reads the marks a dynamically linked program carries. A
# static one lacks two of them by nature, and the check is made here
# instead, on the unstripped copy in BUILD (the release's build folder):
# - the stack guard: hardening-check looks for an imported __stack_chk_fail,
#   which a static program never imports; here at least one of the
#   project's functions must call it.
# - the control-flow mark: Debian 12's static C library is built without
#   it, so the linker rightly leaves it off any static program; here every
#   one of the project's global functions must begin with endbr64.
# A static program that is not position-independent (TestQueue: see
# cmake/Hardening.cmake for why) has no dynamic section, so neither PIE nor
# immediate binding applies to it, and nothing in it is bound at run time.
#
# usage: packaging/check-hardening.sh BUILD ELF...
set -euo pipefail
if [ "$#" -lt 2 ]; then
  echo "usage: $0 BUILD ELF..." >&2
  exit 2
fi
build=$1
shift
command -v hardening-check >/dev/null || { echo "hardening-check is missing (Debian: devscripts)" >&2; exit 1; }

# The project's own global functions, as the linker names them.
ours=$(mktemp)
trap 'rm -f "$ours"' EXIT
find "$build" -name 'libtestqueue_*.a' -exec nm --defined-only --format=posix {} + 2>/dev/null |
  awk '$2 == "T" {print $1}' | sort -u >"$ours"
[ -s "$ours" ] || { echo "no libtestqueue_*.a under $build" >&2; exit 1; }

failed=0
for elf in "$@"; do
  name=$(basename "$elf")
  skips=()
  reasons=()
  if ! readelf -lW "$elf" | grep -q 'INTERP'; then
    skips+=(--nostackprotector --nocfprotection)
    reasons+=("stack guard and control-flow mark: static, checked in its code below")
    if readelf -hW "$elf" | grep -q 'Type:.*EXEC'; then
      skips+=(--nopie --nobindnow)
      reasons+=("PIE and immediate binding: static and not position-independent, so nothing is bound at run time")
    fi
  fi
  if ! report=$(hardening-check ${skips[@]+"${skips[@]}"} "$elf"); then
    echo "$report"
    echo "$name: hardening-check fails"
    failed=1
    continue
  fi
  echo "$report" | sed 's/^/  /'
  for reason in ${reasons[@]+"${reasons[@]}"}; do echo "  skipped by hardening-check: $reason"; done
  [ "${#skips[@]}" -gt 0 ] || continue

  unstripped=$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)
  [ -n "$unstripped" ] || { echo "$name: no unstripped copy under $build"; failed=1; continue; }
  # Each function's first instruction, and who calls the stack guard's end.
  read -r functions marked guarded < <(objdump -d --no-show-raw-insn "$unstripped" | awk -v list="$ours" '
    BEGIN { while ((getline line < list) > 0) ours[line] = 1 }
    /^[0-9a-f]+ <[^>]+>:$/ { name = $2; gsub(/^<|>:$/, "", name); first = (name in ours); next }
    first { functions++; if ($2 == "endbr64") marked++; first = 0 }
    /call.*<__stack_chk_fail>/ && (name in ours) { guarded[name] = 1 }
    END { n = 0; for (g in guarded) n++; print functions + 0, marked + 0, n }')
  echo "  in its code: $marked of the project's $functions functions begin with endbr64;" \
    "$guarded of them check a stack guard"
  if [ "$functions" -eq 0 ] || [ "$marked" -ne "$functions" ] || [ "$guarded" -eq 0 ]; then
    echo "$name: not hardened"
    failed=1
  fi
done
exit "$failed"
