#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over the project's own sources, on
# every core, with the compile commands of a build tree that has been built
# (the tests include the moc files the build generates). Any finding is an
# error and makes this script fail.
#
#   scripts/tidy.sh [BUILD_TREE]     # default build/clang
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/clang}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "No $build/compile_commands.json: configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON and build it first." >&2
  exit 1
fi

# Sources under the project's folders; never the build trees' generated ones.
root="$(pwd -P)"
folders='hash|analysis|run|quality|engine|report|ui|app|cli|tests|bench|fuzz|scripts'
exec run-clang-tidy-14 -quiet -p "$build" -j "${JOBS:-$(nproc)}" \
  -header-filter="^${root}/(${folders})/" "^${root}/(${folders})/.*\.cpp$"
