#!/usr/bin/env bash
# Installs what is missing, builds the test suite and runs it through CTest without a display
# (window tests use Qt's offscreen platform; the install checks install into a temporary prefix
# and build the Debian package in the build folder). A second pass runs the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer unless VANTREL_SKIP_SANITIZE=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/test"
# Every test ends in seconds; a test still running after a minute has hung and fails.
ctest_options=(--output-on-failure --timeout 60)
ctest --test-dir "$root/build/test" "${ctest_options[@]}"

if [ "${VANTREL_SKIP_SANITIZE:-0}" != "1" ]; then
  cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON \
    -DVANTREL_BENCH=OFF
  cmake --build "$root/build/asan" --target vantrel_tests
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
    ctest --test-dir "$root/build/asan" "${ctest_options[@]}" -LE 'e2e|install'
fi
