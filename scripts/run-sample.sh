#!/usr/bin/env bash
# Builds wegplot and converts the shipped sample examples/WEG.DAT in the
# scratch folder out/sample/, where WEG.DXF is left.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEGPLOT_TESTS=OFF -DWEGPLOT_BENCHMARKS=OFF >/dev/null
cmake --build build --target wegplot
mkdir -p out/sample
cp examples/WEG.DAT out/sample/WEG.DAT
(cd out/sample && ../../build/wegplot "$@")
echo
echo "Drawing written: $(pwd)/out/sample/WEG.DXF"
