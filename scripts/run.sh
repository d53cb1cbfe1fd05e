#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it; arguments go to the
# program (vantrel [PICTURE] [--calibration FILE.cal]).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
cmake --build "$root/build/release" --target vantrel
exec "$root/build/release/vantrel" "$@"
