#!/usr/bin/env bash
# Builds the .deb from a finished build, checks its contents and dependencies, runs lintian,
# validates the desktop entry and AppStream file as installed, and starts the installed binary
# under Xvfb to see its window. Usage: test-package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/lib/vardel-window.sh"
make_work_dir
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$WORK/out" >"$WORK/cpack.log") || { cat "$WORK/cpack.log"; fail "cpack"; }
deb=$(ls "$WORK"/out/vardel_*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/Vardel \
    ./usr/share/applications/org.vardel.Configurator.desktop \
    ./usr/share/metainfo/org.vardel.Configurator.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/org.vardel.Configurator.png \
    ./usr/share/icons/hicolor/24x24/apps/org.vardel.Configurator.png \
    ./usr/share/icons/hicolor/32x32/apps/org.vardel.Configurator.png \
    ./usr/share/icons/hicolor/48x48/apps/org.vardel.Configurator.png \
    ./usr/share/icons/hicolor/256x256/apps/org.vardel.Configurator.png \
    ./usr/share/icons/hicolor/scalable/apps/org.vardel.Configurator.svg \
    ./usr/bin/vardel-eep \
    ./usr/share/man/man1/Vardel.1.gz \
    ./usr/share/man/man1/vardel-eep.1.gz \
    ./usr/share/bash-completion/completions/vardel-eep \
    ./usr/share/doc/vardel/copyright \
    ./usr/share/doc/vardel/changelog.gz; do
    grep -q -x -F "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in fonts-wine libqt6widgets6 libc6; do
    grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
# vardel-eep write and read and the window's Board dialog need avrdude; the rest does not.
[[ $(dpkg-deb -f "$deb" Recommends) == avrdude ]] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[[ $(dpkg-deb -f "$deb" Version) == 1.0.0.0 ]] || fail "version $(dpkg-deb -f "$deb" Version)"

lintian --fail-on error "$deb"

dpkg-deb -x "$deb" "$WORK/root"
desktop-file-validate "$WORK/root/usr/share/applications/org.vardel.Configurator.desktop"
appstreamcli validate --no-net "$WORK/root/usr/share/metainfo/org.vardel.Configurator.metainfo.xml"

# The installed command-line tool makes the reference file.
expected=$(printf ':0800000001019001909B9B801F\r\n:00000001FF\r\n' | od -An -tx1)
[[ $("$WORK/root/usr/bin/vardel-eep" make -o - | od -An -tx1) == "$expected" ]] ||
    fail "the installed vardel-eep does not make the reference file"

start_private_display 96 "$WORK"
mkdir "$WORK/cwd"
start_vardel "$WORK/root/usr/bin/Vardel" "$WORK/cwd"
echo "package: passed"
