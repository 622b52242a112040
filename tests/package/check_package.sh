#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root as dpkg would install it, and checks what a desktop and a user find
# there: both programs, the menu entry, the icon, the software centre
# description and the manual page, each under the name the others refer to,
# and an installed batch tool that runs.
#
#   check_package.sh CPACK BUILD_DIR SCRATCH_DIR APP_ID VERSION
#
# With CPACK set to "install", checks a `cmake --install --prefix` tree
# instead of the package (the same rules put both in place).
set -euo pipefail

cpack=$1 build=$2 scratch=$3 id=$4 version=$5

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root

if [ "$cpack" = install ]; then
    cmake --install "$build" --prefix "$root/usr" >"$scratch/install.log"
else
    # A package directory of our own, so that a `make package` running at
    # the same time never shares its staging folder.
    "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log" >&2; exit 1; }
    debs=("$scratch"/out/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb in $scratch/out" >&2; exit 1; }
    deb=${debs[0]}
    dpkg -x "$deb" "$root"

    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = hashdemo ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
    [ -n "$(field Section)" ] || fail "no Section"
    [[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
    [ -n "$(field Description)" ] || fail "no Description"
    # dpkg-shlibdeps read these from the binaries; a hand-written list
    # would drift from what they link.
    depends=$(field Depends)
    for lib in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
        [[ "$depends" == *"$lib "* || "$depends" == *"$lib,"* || "$depends" == *"$lib" ]] ||
            fail "Depends lacks $lib: $depends"
    done
    # Every file the package holds is one of those checked below.
    unexpected=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort |
        grep -vxF -e usr/bin/hashdemo -e usr/bin/hashdemo-cli \
            -e usr/libexec/hashdemo/hashdemo-cli-report \
            -e "usr/share/applications/$id.desktop" \
            -e "usr/share/icons/hicolor/scalable/apps/$id.svg" \
            -e "usr/share/metainfo/$id.metainfo.xml" \
            -e usr/share/man/man1/hashdemo-cli.1.gz \
            -e usr/include/hashdemo/plugin.h || true)
    [ -z "$unexpected" ] || fail "files nobody checks: $unexpected"
fi

usr=$root/usr
desktop=$usr/share/applications/$id.desktop
icon=$usr/share/icons/hicolor/scalable/apps/$id.svg
metainfo=$usr/share/metainfo/$id.metainfo.xml
man=$usr/share/man/man1/hashdemo-cli.1.gz

for f in "$usr/bin/hashdemo" "$usr/bin/hashdemo-cli" "$usr/libexec/hashdemo/hashdemo-cli-report"; do
    [ -x "$f" ] && [ -f "$f" ] || fail "$f is not an executable file"
done
for f in "$desktop" "$icon" "$metainfo" "$man"; do
    [ -s "$f" ] || fail "$f is missing or empty"
done
[ $failures -eq 0 ] || exit 1

# The entry starts an installed program under the icon's name.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Demonstrating Hash" ] || fail "Name is '$(entry Name)'"
[ "$(entry Exec)" = hashdemo ] || fail "Exec is '$(entry Exec)'"
[ -x "$usr/bin/$(entry Exec)" ] || fail "Exec '$(entry Exec)' is not installed"
[ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)', not $id"
[ "$(entry Categories)" = "Development;Education;" ] || fail "Categories are '$(entry Categories)'"

# The icon is an SVG document, not merely a file with that name.
[ "$(xmllint --xpath 'local-name(/*)' "$icon")" = svg ] || fail "$icon is not an SVG document"

# The description names the entry and the programs, and its newest release
# is the version being packaged.
xpath() { xmllint --xpath "$1" "$metainfo"; }
[ "$(xpath 'string(/component/id)')" = "$id" ] || fail "metainfo id is '$(xpath 'string(/component/id)')'"
[ "$(xpath 'string(/component/launchable[@type="desktop-id"])')" = "$id.desktop" ] ||
    fail "metainfo launchable is not $id.desktop"
for b in $(xpath '/component/provides/binary/text()'); do
    [ -x "$usr/bin/$b" ] || fail "metainfo provides '$b', which is not installed"
done
[ "$(xpath 'string(/component/releases/release[1]/@version)')" = "$version" ] ||
    fail "newest release in the metainfo is '$(xpath 'string(/component/releases/release[1]/@version)')', not $version"

# The manual page: help2man's sections, every option, and it renders.
page=$(gzip -dc "$man")
for piece in '.SH NAME' '.SH SYNOPSIS' '.SH DESCRIPTION' '.SH OPTIONS' '.SH EXAMPLES' \
    'hashdemo-cli \- ' '\-\-function' '\-\-format' '\-\-hashes' '\-\-version' \
    '.SS "Output formats:"' '.SS "Exit status:"'; do
    [[ "$page" == *"$piece"* ]] || fail "manual page lacks '$piece'"
done
[[ "$page" == *"\"hashdemo-cli $version\""* ]] || fail "manual page is not of version $version"
if command -v man >/dev/null; then
    rendered=$(MANWIDTH=80 man --warnings -l "$man" 2>"$scratch/man.err") || fail "man cannot render the page"
    [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err" >&2; fail "man warns on the page"; }
    [[ "$rendered" == *"hashdemo-cli [options] FILE"* ]] || fail "rendered page lacks the synopsis"
fi

# The installed tool runs on its own: it reports the version, and under
# Additive (length plus byte sum) "ab" hashes to 2 + 97 + 98 = 197.
out=$("$usr/bin/hashdemo-cli" --version) || fail "installed hashdemo-cli --version fails"
[ "$out" = "hashdemo-cli $version" ] || fail "installed hashdemo-cli --version prints '$out'"
printf 'ab\n' >"$scratch/words.txt"
out=$("$usr/bin/hashdemo-cli" -f additive --hashes "$scratch/words.txt") || fail "installed hashdemo-cli fails on a word file"
[[ "$out" == $'0\t197\t'* && "$out" != *$'\n'* ]] || fail "installed hashdemo-cli hashes 'ab' as: $out"
# A report is drawn by the program installed beside it, found from the
# tool's own place.
"$usr/bin/hashdemo-cli" -f additive --report "$scratch/page.html" "$scratch/words.txt" ||
    fail "installed hashdemo-cli cannot draw a report"
grep -q '<h1>Hash functions on words.txt</h1>' "$scratch/page.html" 2>/dev/null ||
    fail "installed hashdemo-cli's report lacks its heading"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed in $root" >&2
    exit 1
fi
echo "all files in place under $root"
