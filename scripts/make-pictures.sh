#!/usr/bin/env bash
# Regenerates the README's pictures from a real run on the shipped sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --pictures
bash scripts/run-sample.sh >/dev/null
/usr/bin/python3 scripts/make_pictures.py
