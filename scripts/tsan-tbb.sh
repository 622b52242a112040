#!/usr/bin/env bash
# oneTBB built for ThreadSanitizer, installed under PREFIX, for the TSan
# build tree (make tsan). The system's libtbb is not instrumented: the
# hand-off of every task from one thread to another happens inside it, out
# of ThreadSanitizer's sight, so every task's data would look raced. This
# builds the very source of the installed package (apt-get source, with a
# private source list: the machine's apt configuration stays as it is).
# Does nothing when PREFIX already holds it.
#
#   scripts/tsan-tbb.sh PREFIX
set -euo pipefail
prefix="$(realpath -m "${1:?usage: scripts/tsan-tbb.sh PREFIX}")"
if [ -f "$prefix/lib/cmake/TBB/TBBConfig.cmake" ]; then
  exit 0
fi
work="$prefix.src"
rm -rf "$work"
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial"
. /etc/os-release
cat >"$work/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: ${VERSION_CODENAME}-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt=(apt-get -q -o "Dir::Etc::SourceList=$work/none.list" -o "Dir::Etc::SourceParts=$work/parts"
     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=1")
"${apt[@]}" update >/dev/null
version="$(dpkg-query -W -f='${Version}' libtbb-dev)"
(cd "$work" && "${apt[@]}" source --download-only "onetbb=$version" >/dev/null 2>&1)
dpkg-source -x --no-check "$work"/onetbb_*.dsc "$work/src" >/dev/null
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTBB_SANITIZE=thread -DTBB_TEST=OFF -DTBB_STRICT=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j "${JOBS:-$(nproc)}" >/dev/null
cmake --install "$work/build" >/dev/null
rm -rf "$work"
