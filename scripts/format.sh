#!/usr/bin/env bash
# clang-format-14 over every tracked C++ file: the files and the version
# that CI's style check reads.
#
#   scripts/format.sh            # rewrites the files in the committed style
#   scripts/format.sh --check    # changes nothing; fails on a file not in it
#   scripts/format.sh --check --staged   # the same, for the files staged for a commit
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
staged=false
for arg in "$@"; do
  case "$arg" in
    --check) check=true ;;
    --staged) staged=true ;;
    *) echo "usage: scripts/format.sh [--check [--staged]]" >&2; exit 2 ;;
  esac
done
if $staged; then
  files() { git diff --cached --name-only --diff-filter=ACMR -z -- '*.cpp' '*.h'; }
else
  files() { git ls-files -z -- '*.cpp' '*.h'; }
fi
if $check; then
  files | xargs -0 -r clang-format-14 --dry-run --Werror
else
  files | xargs -0 -r clang-format-14 -i
fi
