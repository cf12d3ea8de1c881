#!/usr/bin/env bash
# Builds the window as the README's commands do on a fresh machine, which has only what the
# window's own package groups bring: every program of the other groups (the tests' loaders and
# programmer, X server, linters, cross compiler, ...) is hidden in a private mount namespace. Then
# configures and builds as scripts/run.sh does, and packs the .deb as the Install section does,
# and checks that the tests needing hidden programs were left out with their configure message.
# Usage: check-fresh-build.sh (as root, or where unprivileged user namespaces are allowed)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/vardel-window.sh
make_work_dir

own_groups=(build run package)
other_groups=(test fuzz windows web icons)

# What a fresh machine gets from the window's groups: their packages and everything they depend on.
mapfile -t own < <(scripts/install-deps.sh --list "${own_groups[@]}")
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${own[@]}" 2>/dev/null | grep -v '^ ' | sed 's/:.*//' |
    sort -u >"$WORK/kept"

hidden=()
for package in $(scripts/install-deps.sh --list "${other_groups[@]}"); do
    grep -qx "$package" "$WORK/kept" && continue
    # Every Debian system has the required packages.
    priority=$(dpkg-query -W -f='${db:Status-Status} ${Essential} ${Priority}' "$package" \
        2>/dev/null || true)
    [[ $priority == "installed "* && $priority != *" yes "* && $priority != *required ]] || continue
    while read -r file; do
        [[ -f $file && -x $file ]] && hidden+=("$file")
    done < <(dpkg -L "$package" | grep -E '^/usr/(s?bin|games)/')
done
echo "hidden: ${#hidden[@]} programs, e.g. $(printf '%s\n' "${hidden[@]}" | grep -E 'srec_cat|avrdude|Xvfb' | tr '\n' ' ')"

printf '' >"$WORK/not-a-program"
chmod 0644 "$WORK/not-a-program"
printf '%s\n' "${hidden[@]}" >"$WORK/hidden"
unshare_options=(--mount --propagation private)
[[ $(id -u) -eq 0 ]] || unshare_options+=(--map-root-user)
export WORK
unshare "${unshare_options[@]}" bash -euo pipefail -c '
    while read -r file; do mount --bind "$WORK/not-a-program" "$file"; done <"$WORK/hidden"
    if [[ -x /usr/bin/srec_cat || -x /usr/bin/Xvfb ]]; then
        echo "FAIL: the test programs are not hidden" >&2
        exit 1
    fi
    VARDEL_BUILD_DIR=$WORK/build scripts/build.sh >"$WORK/build.log" 2>&1 ||
        { cat "$WORK/build.log" >&2; echo "FAIL: the window does not build" >&2; exit 1; }
    (cd "$WORK/build" && cpack -G DEB -B "$WORK/deb" >"$WORK/cpack.log" 2>&1) ||
        { cat "$WORK/cpack.log" >&2; echo "FAIL: the package is not made" >&2; exit 1; }
'
[[ -x $WORK/build/app/Vardel ]] || { echo "FAIL: no window binary" >&2; exit 1; }
compgen -G "$WORK/deb/vardel_*.deb" >/dev/null || { echo "FAIL: no .deb" >&2; exit 1; }
grep -q 'The loader tests are left out: srec_cat, avrdude not found' "$WORK/build.log" ||
    { grep -i 'left out' "$WORK/build.log" >&2; echo "FAIL: no message for the left-out tests" >&2; exit 1; }
echo "fresh-machine build: the window and its package build with the test programs hidden"
