#!/usr/bin/env bash
# Configures and builds Lectorn, its tests and benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type=${LECTORN_BUILD_TYPE:-Release}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build build --parallel "$(nproc)"
