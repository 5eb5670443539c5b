#!/usr/bin/env bash
# Prints the start-up time of `blokaro-cli --version` against a C program that
# does nothing, both started the same way in the same run.
# Usage: bench/startup.sh [BUILD-FOLDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
cmake --build "$build" --target blokaro-cli blokaro_do_nothing blokaro_startup_ratio >/dev/null
"$build/bench/blokaro_startup_ratio" "$build/blokaro-cli" "$build/bench/blokaro_do_nothing" "${2:-2000}"
