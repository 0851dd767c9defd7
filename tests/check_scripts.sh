#!/usr/bin/env bash
# Checks the project's shell scripts: each parses (bash -n), ShellCheck
# finds no warning, and none uses what bash 3.2 lacks; and .ci/install-deps
# without root or sudo says in one line what to install. bash 3.2 is the
# bash of macOS, where start.sh and tests/run_all.sh must run too; so every
# script here keeps to it. Not in bash 3.2, and refused here:
#   - negative array indices:             ${a[-1]}, a[-1]=x
#   - associative arrays:                 declare -A, local -A
#   - mapfile and readarray
#   - case-changing expansions:           ${x,,} ${x^^} ${x,} ${x^}
#   - negative substring lengths:         ${x:0:-1}
#   - |& and &>> redirections
#   - the ;& and ;;& case terminators
#   - coproc, namerefs (declare -n), wait -n, ${x@Q}-style transformations
# And one this check cannot see: under set -u, bash 3.2 calls an empty
# array unbound, so "${a[@]}" of a possibly empty array fails there. Write
# ${a[@]+"${a[@]}"}, or keep lists in strings.
#
# usage: tests/check_scripts.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

scripts=$(find . \( -path ./.git -o -path '*/node_modules' -o -path './build*' \) -prune -o \
  -type f -print | sort | while read -r file; do
  case $file in
    *.sh) echo "$file" ;;
    *) head -n 1 "$file" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b' && echo "$file" ;;
  esac
done)

# pattern<TAB>what it is, one per line.
newer_bash=$(
  cat <<'EOF'
[A-Za-z_][A-Za-z0-9_]*\[-[0-9]	a negative array index
(declare|local|typeset) +-[a-zA-Z]*A	an associative array
(^|[^A-Za-z_])(mapfile|readarray)([^A-Za-z_]|$)	mapfile or readarray
\$\{[#!]?[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?(\^\^?|,,?)[^}]*\}	a case-changing expansion
\$\{[^}]*:[0-9]*:-[0-9]	a negative substring length
\|&	|&
&>>	&>>
;;?&([[:space:]]|$)	a ;& or ;;& case terminator
(^|[^A-Za-z_])coproc([^A-Za-z_]|$)	coproc
(declare|local|typeset) +-[a-zA-Z]*n	a nameref
wait +-n	wait -n
\$\{[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?@[QEPAaUuLK]\}	a ${x@...} transformation
EOF
)

# Without ShellCheck (a Mac before brew install shellcheck), the rest is
# still checked, and the missing part named.
shellcheck=$(command -v shellcheck || true)
[ -n "$shellcheck" ] || echo "ShellCheck is not installed (brew install shellcheck): its part is skipped"

status=0
for script in $scripts; do
  dialect=bash
  head -n 1 "$script" | grep -qE '^#!/bin/sh' && dialect="sh"
  bash -n "$script" || status=1
  if [ -n "$shellcheck" ]; then
    shellcheck -x -S warning -s "$dialect" "$script" || status=1
  fi
  [ "$script" = ./tests/check_scripts.sh ] && continue # its own list above
  while IFS='	' read -r pattern what; do
    # Comments are prose: only code counts.
    if hits=$(grep -nE "$pattern" "$script" | grep -vE '^[0-9]+:[[:space:]]*#'); then
      echo "$script: $what, which bash 3.2 lacks:"
      echo "$hits"
      status=1
    fi
  done <<<"$newer_bash"
done
# Without root or sudo, .ci/install-deps names what is missing and the
# command that installs it, in one line, and fails. Seen as nobody, with a
# PATH that has neither sudo nor any of the tools.
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null; then
  bare=$(mktemp -d)
  ln -s "$(command -v id)" "$bare/id"
  ln -s "$(command -v uname)" "$bare/uname"
  cp .ci/install-deps "$bare/install-deps"
  chmod 755 "$bare" "$bare/install-deps"
  said=$(runuser -u nobody -- env PATH="$bare" /bin/bash "$bare/install-deps" program 2>&1)
  got=$?
  rm -rf "$bare"
  if [ "$got" -ne 1 ] || [ "$(echo "$said" | wc -l)" -ne 1 ] ||
    ! echo "$said" | grep -q 'as root, run: apt-get install --no-install-recommends g++ cmake make'; then
    echo ".ci/install-deps without root or sudo: status $got, and: $said"
    status=1
  fi
fi

count=$(echo "$scripts" | wc -l | tr -d ' ')
[ "$status" -eq 0 ] && echo "$count scripts: they parse, ${shellcheck:+ShellCheck is content, }nothing that bash 3.2 lacks"
exit "$status"
