#!/usr/bin/env bash
# The batch goals: 1,000 screens to PNG previews in one call (default jobs)
# against a shell loop of single calls, the GIFs of 1,000 screens in one
# process with one job in ms a screen, and the most memory each batch held.
# Usage: bench/batch.sh [BUILD-FOLDER] [SCREENS-FOLDER]
# Without a folder of .scr files, 1,000 random screens are made. Every save
# reaches the disk (fsync) before its rename; a tmpfs makes that free, so all
# runs are made twice: on the disk of the build folder, and in /dev/shm when
# that is a tmpfs. The one call shares the machine with whatever else runs:
# the load average and the cores the call got are printed with it. What the
# folder syncs after the renames cost is measured against a build without
# them (BLOKARO_BENCH_WITHOUT_FOLDER_SYNC, made in BUILD-FOLDER/without-folder-sync),
# the two calls taking turns four times.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
given=${2:-}
cli=$build/blokaro-cli
count=1000
cmake --build "$build" --target blokaro-cli >/dev/null
nosync=$build/without-folder-sync
cmake -S "$root" -B "$nosync" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBLOKARO_WITH_QT=OFF \
  -DBLOKARO_BENCH_WITHOUT_FOLDER_SYNC=ON >/dev/null
cmake --build "$nosync" --target blokaro-cli -j 4 >/dev/null
[[ -x /usr/bin/time ]] || { echo "bench/batch.sh needs /usr/bin/time (Debian package time)" >&2; exit 2; }

scratch=()
trap 'rm -rf "${scratch[@]}"' EXIT

now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) / 1e6 }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# "the call used N cores, at most M MiB resident" from /usr/bin/time's file and the wall time in ns.
usage() {
  awk -v wall="$2" '{ printf "used %.1f cores, at most %.1f MiB resident", ($1 + $2) / (wall / 1e9), $3 / 1024 }' "$1"
}

runIn() {
  local work kind start loop batch end
  work=$(mktemp -d "$1/blokaro-batch.XXXXXX")
  scratch+=("$work")
  mkdir -p "$work/in" "$work/loop" "$work/batch" "$work/gif"
  if [[ -n $given ]]; then
    # The folder's screens, repeated up to $count files.
    local screens
    mapfile -t screens < <(find "$given" -maxdepth 1 -type f -iname '*.scr' | sort)
    (( ${#screens[@]} > 0 )) || { echo "no .scr files in $given" >&2; exit 2; }
    for ((i = 0; i < count; ++i)); do cp "${screens[i % ${#screens[@]}]}" "$work/in/s$i.scr"; done
  else
    for ((i = 0; i < count; ++i)); do head -c 6912 /dev/urandom >"$work/in/s$i.scr"; done
  fi
  kind=$(df -T "$work" | awk 'NR == 2 { print $2 }')

  echo "on $kind ($work), load average $(load):"
  start=$(now)
  for f in "$work"/in/*.scr; do
    "$cli" preview "$f" "$work/loop/$(basename "$f" .scr).png"
  done
  loop=$(now)
  /usr/bin/time -f '%U %S %M' -o "$work/png.time" "$cli" preview --output-dir="$work/batch" --format=png "$work"/in/*.scr
  batch=$(now)
  cmp -s <(cd "$work/loop" && cat $(ls)) <(cd "$work/batch" && cat $(ls)) || { echo "batch outputs differ" >&2; exit 1; }
  echo "  PNG previews of $count screens: shell loop $(ms "$start" "$loop") ms, one call $(ms "$loop" "$batch") ms," \
    "$(awk -v a="$start" -v b="$loop" -v c="$batch" 'BEGIN { printf "%.1f", (b - a) / (c - b) }')x faster;" \
    "the call $(usage "$work/png.time" $((batch - loop))) ($(nproc) cores, load average now $(load))"

  # The folder syncs: the same batch with and without them, in turns.
  local with=0 without=0 t0 t1
  # The order changes every round, so that neither call always runs first.
  for round in 1 2 3 4; do
    rm -rf "$work/batch" "$work/nosync"
    for which in $( ((round % 2)) && echo "with without" || echo "without with"); do
      if [[ $which == with ]]; then
        t0=$(now); "$cli" preview --output-dir="$work/batch" --format=png "$work"/in/*.scr; t1=$(now)
        with=$((with + t1 - t0))
      else
        t0=$(now); "$nosync/blokaro-cli" preview --output-dir="$work/nosync" --format=png "$work"/in/*.scr; t1=$(now)
        without=$((without + t1 - t0))
      fi
    done
  done
  echo "  folder syncs: batch of $count PNG previews $(ms 0 $((with / 4))) ms with them, $(ms 0 $((without / 4))) ms" \
    "without (mean of 4), $(awk -v a="$with" -v b="$without" 'BEGIN { printf "%+.1f", (a - b) * 100 / b }') %;" \
    "the shell loop against the batch with them: $(awk -v a="$start" -v b="$loop" -v c="$with" \
    'BEGIN { printf "%.1f", (b - a) / (c / 4) }')x"

  start=$(now)
  /usr/bin/time -f '%U %S %M' -o "$work/gif.time" "$cli" gif --output-dir="$work/gif" --jobs=1 "$work"/in/*.scr
  end=$(now)
  echo "  GIFs of $count screens, one job: $(awk -v a="$start" -v b="$end" -v n="$count" \
    'BEGIN { printf "%.2f", (b - a) / n / 1e6 }') ms a screen; the call $(usage "$work/gif.time" $((end - start)))"
}

runIn "$build"
[[ $(df -T /dev/shm 2>/dev/null | awk 'NR == 2 { print $2 }') == tmpfs ]] && runIn /dev/shm
exit 0
