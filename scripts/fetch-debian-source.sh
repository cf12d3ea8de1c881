#!/usr/bin/env bash
# Fetches the upstream source of a Debian source package with `apt-get source`, checks the
# upstream tarball against the checksum its .dsc lists, and unpacks it (only it: Debian's
# packaging is not needed and may not be served). Where the system lists no deb-src entries, one
# is added for each of its Debian entries, with the same addresses and suites.
# Usage: fetch-debian-source.sh PACKAGE DIR   (prints the unpacked source directory)
set -euo pipefail
package=$1 dir=$(realpath -m "$2")
mkdir -p "$dir"
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)

# Done before: the unpacked tree carries a mark with the checksum it was checked against.
if compgen -G "$dir/$package-source/.checked-*" >/dev/null; then
    echo "$dir/$package-source"
    exit 0
fi

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
has_sources() {
    grep -rqsE '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! has_sources; then
    entry=/etc/apt/sources.list.d/vardel-deb-src.sources
    # The system's own Debian entries (suites named after its release), as deb-src.
    awk -v codename="$codename" '
        BEGIN { RS = ""; FS = "\n" }
        {
            binary = 0; ours = 0; out = ""
            for (i = 1; i <= NF; i++) {
                line = $i
                if (line ~ /^#/) continue
                if (line ~ /^Types:/) {
                    binary = (line " ") ~ /[ :]deb /
                    line = "Types: deb-src"
                }
                if (line ~ /^Suites:/ && (line " ") ~ ("[ :]" codename "(-[a-z]+)? ")) ours = 1
                out = out line "\n"
            }
            if (binary && ours) printf "%s\n", out
        }' /etc/apt/sources.list.d/*.sources 2>/dev/null >"$dir/deb-src.sources" || true
    if [[ -f /etc/apt/sources.list ]]; then
        grep -E "^deb[[:space:]]" /etc/apt/sources.list | grep -E "[[:space:]]$codename(-[a-z]+)?[[:space:]]" |
            sed 's/^deb[[:space:]]/deb-src /' >"$dir/deb-src.list" || true
    fi
    [[ -s "$dir/deb-src.sources" || -s "$dir/deb-src.list" ]] ||
        { echo "no Debian entries to take the source entries from" >&2; exit 1; }
    [[ -s "$dir/deb-src.sources" ]] && "${as_root[@]}" cp "$dir/deb-src.sources" "$entry"
    [[ -s "$dir/deb-src.list" ]] &&
        "${as_root[@]}" cp "$dir/deb-src.list" /etc/apt/sources.list.d/vardel-deb-src.list
    echo "Added source entries for $codename" >&2
    "${as_root[@]}" apt-get update -qq
fi

download=$dir/download
rm -rf "$download" && mkdir -p "$download"
# The Debian tarball may not be served; the .dsc and the upstream tarball are what counts.
(cd "$download" && apt-get source --download-only "$package" >apt.log 2>&1) || true
dsc=$(ls "$download"/*.dsc 2>/dev/null | head -n 1)
[[ -n "$dsc" ]] || { cat "$download/apt.log" >&2; echo "no .dsc for $package" >&2; exit 1; }
read -r checksum size tarball < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && $3 ~ /\.orig\.tar\./ { print $1, $2, $3; exit }' "$dsc")
[[ -n "${tarball:-}" && -f "$download/$tarball" ]] ||
    { cat "$download/apt.log" >&2; echo "no upstream tarball of $package" >&2; exit 1; }
echo "$checksum  $download/$tarball" | sha256sum --check --quiet ||
    { echo "$tarball does not match the checksum in $(basename "$dsc")" >&2; exit 1; }
[[ $(stat -c %s "$download/$tarball") == "$size" ]] || { echo "$tarball has the wrong size" >&2; exit 1; }

source=$dir/$package-source
rm -rf "$source" && mkdir -p "$source"
tar -xf "$download/$tarball" -C "$source" --strip-components=1
cp "$dsc" "$download/$tarball" "$dir/"
touch "$source/.checked-$checksum"
echo "$source"
