#!/usr/bin/env bash
# Installs the Debian packages that building needs (with --tests, also what
# the tests need, and clang with libFuzzer for fuzz/run.sh; with --pictures,
# what the README's pictures need; with --bench, what bench/gpx2weg_bench.sh
# compares against), when they are missing.
set -euo pipefail
packages=(g++ cmake ninja-build libexpat1-dev libproj-dev)
case "${1:-}" in
  --tests) packages+=(libgtest-dev libbenchmark-dev python3 python3-numpy python3-pyte python3-ezdxf python3-gdal gdal-bin proj-bin proj-data strace
                     librecad xvfb xauth poppler-utils clang libclang-rt-14-dev) ;;
  --bench) packages+=(python3 time gpsbabel) ;;
  --pictures) packages+=(python3 python3-pyte python3-ezdxf python3-matplotlib fonts-dejavu-core) ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
