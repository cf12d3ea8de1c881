#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window. config.eep is written to the directory
# you start it from.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" build run
(cd "$here" && scripts/build.sh)
exec "$here/build/app/Vardel"
