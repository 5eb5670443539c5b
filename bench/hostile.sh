#!/usr/bin/env bash
# Times blokaro-cli import on the pictures of the decoders' budgets and
# reports each one's exit status, seconds, peak memory and message.
# Usage: hostile.sh BLOKARO_CLI PICTURES_DIR [IMPORT_OPTION...]
#   PICTURES_DIR is written by blokaro_hostile_pictures; the options go to
#   each import (--as=screen writes a .scr, else a .chk is written).
set -uo pipefail
cli=$1 pictures=$2
shift 2
output=o.chk
for option in "$@"; do [[ $option == --as=screen ]] && output=o.scr; done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-44s %9s %4s %7s %9s  %s\n' picture bytes exit seconds "peak MiB" message
for picture in "$pictures"/*; do
  /usr/bin/time -f '%e %M' -o "$out/time" "$cli" import "$@" "$picture" "$out/$output" 2>"$out/err" >/dev/null
  status=$?
  read -r seconds kilobytes < <(tail -n 1 "$out/time")
  printf '%-44s %9d %4d %7s %9d  %s\n' "$(basename "$picture")" "$(stat -c %s "$picture")" "$status" "$seconds" \
    $((kilobytes / 1024)) "$(head -c 150 "$out/err" | tr '\n' ' ')"
  rm -f "$out/$output"
done
