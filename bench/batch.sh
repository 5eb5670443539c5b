#!/usr/bin/env bash
# The batch goals: 1,000 screens to PNG previews in one call (default jobs)
# against a shell loop of single calls, and the GIFs of 1,000 screens in one
# process with one job, in ms a screen.
# Usage: bench/batch.sh [BUILD-FOLDER] [SCREENS-FOLDER]
# Without a folder of .scr files, 1,000 random screens are made. The GIF batch
# also runs in a tmpfs folder when /dev/shm is one, where a save's fsync costs
# nothing, to show the coding apart from the disk.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
cli=$build/blokaro-cli
cmake --build "$build" --target blokaro-cli >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/loop" "$work/batch" "$work/gif"

if [[ -n ${2:-} ]]; then
  # The folder's screens, repeated up to 1,000 files.
  mapfile -t given < <(find "$2" -maxdepth 1 -type f -iname '*.scr' | sort)
  (( ${#given[@]} > 0 )) || { echo "no .scr files in $2" >&2; exit 2; }
  for ((i = 0; i < 1000; ++i)); do cp "${given[i % ${#given[@]}]}" "$work/in/s$i.scr"; done
else
  for ((i = 0; i < 1000; ++i)); do head -c 6912 /dev/urandom >"$work/in/s$i.scr"; done
fi

now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) / 1e6 }'; }

start=$(now)
for f in "$work"/in/*.scr; do
  name=$(basename "$f" .scr)
  "$cli" preview "$f" "$work/loop/$name.png"
done
loop=$(now)
"$cli" preview --output-dir="$work/batch" --format=png "$work"/in/*.scr
batch=$(now)
cmp -s <(cd "$work/loop" && cat $(ls)) <(cd "$work/batch" && cat $(ls)) || { echo "batch outputs differ" >&2; exit 1; }
echo "PNG previews of 1000 screens: shell loop $(ms "$start" "$loop") ms, one call with $(nproc) cores" \
  "$(ms "$loop" "$batch") ms, $(awk -v a="$start" -v b="$loop" -v c="$batch" 'BEGIN { printf "%.1f", (b - a) / (c - b) }')x faster"

gifBatch() {
  local out=$1 begin end
  begin=$(now)
  "$cli" gif --output-dir="$out" --jobs=1 "$work"/in/*.scr
  end=$(now)
  awk -v a="$begin" -v b="$end" 'BEGIN { printf "%.2f", (b - a) / 1000 / 1e6 }'
}
echo "GIFs of 1000 screens, one job: $(gifBatch "$work/gif") ms a screen (on $(df -T "$work" | awk 'NR == 2 { print $2 }'))"
if [[ $(df -T /dev/shm 2>/dev/null | awk 'NR == 2 { print $2 }') == tmpfs ]]; then
  shm=$(mktemp -d /dev/shm/blokaro-bench.XXXXXX)
  echo "GIFs of 1000 screens, one job: $(gifBatch "$shm") ms a screen (on tmpfs)"
  rm -rf "$shm"
fi
