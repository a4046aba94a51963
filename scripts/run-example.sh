#!/usr/bin/env bash
# Set-up, build, and the main job on the shipped example courses.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup-deps.sh"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "Built programs are in $here/build/bin"
bash "$here/scripts/run-examples-job.sh" "$here/build"
