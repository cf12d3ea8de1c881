#!/usr/bin/env bash
# The Windows edition's save on real file systems as Wine maps them (Z: is the Unix root): a full
# medium and a read-only medium, small tmpfs mounts in WORK_DIR inside a mount namespace of this
# test's own, a working directory beyond the ANSI code page, a symbolic link and a serial port,
# written by the real vardel-eep.exe. After every failure the old file is byte-identical and no
# temporary file is left.
# Usage: file-faults.sh WINE_RUN VARDEL_EEP_EXE WORK_DIR
set -euo pipefail
if [[ -z "${VARDEL_IN_NAMESPACE:-}" ]]; then
    # Root gets a mount namespace as it is; anyone else through a user namespace.
    user=()
    [[ $(id -u) -eq 0 ]] || user=(--map-root-user)
    exec unshare --mount --propagation private "${user[@]}" env VARDEL_IN_NAMESPACE=1 "$0" "$@"
fi
wine_run=$1 eep=$2 work=$(realpath -m "$3")
rm -rf "$work" && mkdir -p "$work"
# Wine's server keeps its socket in /tmp/.wine-UID: a private one there makes this test's own
# server start in this namespace, where the mounts below are seen.
server_dir=/tmp/.wine-$(id -u)
mkdir -p "$server_dir" && chmod 700 "$server_dir"
mount -t tmpfs -o mode=700 tmpfs "$server_dir"
export VARDEL_WINEPREFIX=$work/prefix
trap '"$wine_run" --stop' EXIT
"$wine_run" --boot >/dev/null 2>&1
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
old=$':0800000001000000000000FFF8\r\n:00000001FF\r\n'
# The name Wine gives a Unix path: drive Z: is the root.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

# expect_refusal CASE DIR MESSAGE [OLD_FILE]: vardel-eep make into DIR fails with MESSAGE and
# leaves DIR as it was.
expect_refusal() {
    local name=$1 dir=$2 message=$3 before after status=0
    before=$(cd "$dir" && ls -A && cat config.eep 2>/dev/null || true)
    "$wine_run" "$eep" make -o "$(windows_path "$dir/config.eep")" >/dev/null 2>"$work/err" ||
        status=$?
    after=$(cd "$dir" && ls -A && cat config.eep 2>/dev/null || true)
    [[ $status -eq 1 ]] || fail "$name: exit code $status"
    [[ "$(cat "$work/err")" == "vardel-eep: $message" ]] || fail "$name: $(cat "$work/err")"
    [[ "$before" == "$after" ]] || fail "$name: the directory changed: $after"
}

mkdir "$work/full" "$work/full-new" "$work/read-only"
for dir in "$work/full" "$work/full-new"; do
    mount -t tmpfs -o size=16k tmpfs "$dir"
    dd if=/dev/zero of="$dir/fill" bs=4k count=100 2>/dev/null || true
done
printf '%s' "$old" >"$work/full/config.eep" 2>/dev/null || true
# Filling may leave no room for the old file itself: free one page for it first.
if [[ ! -s "$work/full/config.eep" ]]; then
    truncate -s -4096 "$work/full/fill" && printf '%s' "$old" >"$work/full/config.eep"
    dd if=/dev/zero bs=4k count=100 2>/dev/null >>"$work/full/fill" || true
fi
expect_refusal "full medium" "$work/full" "Stream-Schreibfehler."
expect_refusal "full medium, no file" "$work/full-new" "Stream-Schreibfehler."

mount -t tmpfs tmpfs "$work/read-only"
printf '%s' "$old" >"$work/read-only/config.eep"
mount -o remount,ro "$work/read-only"
status=0
"$wine_run" "$eep" make -o "$(windows_path "$work/read-only/config.eep")" 2>"$work/err" ||
    status=$?
[[ $status -eq 1 ]] || fail "read-only medium: exit code $status"
# The system's text for the cause, whatever Wine calls it, then one period.
[[ "$(cat "$work/err")" == "vardel-eep: Datei \"$(windows_path "$work/read-only/config.eep")\" kann nicht erstellt werden. "[A-Z]*[a-z]. ]] ||
    fail "read-only medium: $(cat "$work/err")"
cmp -s "$work/read-only/config.eep" <(printf '%s' "$old") || fail "read-only medium: the file changed"
echo "read-only medium: $(cat "$work/err")"

folder=$work/$'J\xc3\xbcrgen/Pr\xc3\xbcfstand'
mkdir -p "$folder/config.eep"
status=0
(cd "$folder" && "$wine_run" "$eep" make) 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "non-ASCII directory: exit code $status"
[[ "$(cat "$work/err")" == "vardel-eep: Datei \"$(windows_path "$folder/config.eep")\" kann nicht erstellt werden. Access denied." ]] ||
    fail "non-ASCII directory: $(cat "$work/err")"
rmdir "$folder/config.eep"
(cd "$folder" && "$wine_run" "$eep" make) || fail "non-ASCII directory: not written"
[[ "$(cat "$folder/config.eep")" == $':0800000001019001909B9B801F\r\n:00000001FF\r' ]] ||
    fail "non-ASCII directory: $(od -c "$folder/config.eep" | head -3)"

# A link (which Wine shows as the file itself) is written through and stays a link.
mkdir -p "$work/linked/real"
printf '%s' "$old" >"$work/linked/real/target.eep"
ln -s real/target.eep "$work/linked/config.eep"
"$wine_run" "$eep" make -o "$(windows_path "$work/linked/config.eep")" ||
    fail "symbolic link: not written"
[[ -L "$work/linked/config.eep" ]] || fail "symbolic link: replaced by a file"
[[ "$(cat "$work/linked/real/target.eep")" == $':0800000001019001909B9B801F\r\n:00000001FF\r' ]] ||
    fail "symbolic link: the target holds $(od -c "$work/linked/real/target.eep" | head -2)"
[[ "$(ls -A "$work/linked/real")" == target.eep ]] || fail "symbolic link: $(ls -A "$work/linked/real")"

# A serial port is written to, not replaced: COM7 is a pseudo-terminal whose other end is read.
python3 - "$wine_run" "$eep" "$VARDEL_WINEPREFIX/dosdevices/com7" >"$work/com7" <<'PY' ||
import os, subprocess, sys, tty
wine_run, eep, link = sys.argv[1:]
master, slave = os.openpty()
tty.setraw(slave)
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(slave), link)
status = subprocess.run([wine_run, eep, "make", "-o", "COM7"]).returncode
os.set_blocking(master, False)
try:
    sys.stdout.write(os.read(master, 256).decode("ascii", "replace"))
except BlockingIOError:
    pass
os.remove(link)
sys.exit(status)
PY
    fail "serial port: exit code"
[[ "$(cat "$work/com7")" == $':0800000001019001909B9B801F\r\n:00000001FF\r' ]] ||
    fail "serial port: the other end read $(od -c "$work/com7" | head -2)"
[[ -L "$VARDEL_WINEPREFIX/dosdevices/com7" || ! -e "$VARDEL_WINEPREFIX/dosdevices/com7" ]] ||
    fail "serial port: replaced by a file"

[[ $failed -eq 0 ]] && echo "file faults under Wine: passed"
exit "$failed"
