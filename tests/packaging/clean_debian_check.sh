#!/usr/bin/env bash
# Installs the Debian package on a clean Debian 12 (a minimal debootstrap into a temporary
# folder, no project files in it), then checks that both programs run there: the CLI reads a
# category, the MIME database knows *.qlw files, and the window comes up on an Xvfb display of
# the host and shows the welcome. Needs root, debootstrap and network access to a Debian mirror;
# takes a few minutes, so it is run by hand, not by ctest.
# Usage: tests/packaging/clean_debian_check.sh PACKAGE.deb [SCREENSHOT.png]
set -euo pipefail
deb=$(realpath "$1")
shot=${2:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
root=$(mktemp -d /tmp/clean-debian.XXXXXX)
chmod 755 "$root" # the chroot's own root folder, entered by a plain user too
xvfb_pid=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  for m in tmp/.X11-unix dev proc; do umount "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 \
  || fail "debootstrap failed (see $root.log)"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp "$deb" "$root/tmp/quillory.deb"
cp "$source_dir/tests/data/storage/two_pages.qlw" "$root/tmp/notes.qlw"
chroot "$root" /bin/sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/quillory.deb' \
  >"$root.log" 2>&1 || fail "the package does not install (see $root.log)"
rm -f "$root.log"

chroot "$root" quillory-cli check /tmp/notes.qlw >/dev/null || fail "the CLI does not read a category"
type=$(chroot "$root" xdg-mime query filetype /tmp/notes.qlw)
[[ $type == application/x-quillory-category ]] || fail "xdg-mime answers '$type'"
chroot "$root" quillory --version | grep -q '^Quillory Editor' || fail "quillory --version"

# The window, as a new user, on an X server of the host.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x700x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s $display_file ]] && break; sleep 0.1; done
display=:$(cat "$display_file")
rm -f "$display_file"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
chroot "$root" useradd -m tester
chroot "$root" su tester -c "DISPLAY=$display QT_QPA_PLATFORM=xcb timeout 20 quillory /tmp/notes.qlw >/dev/null 2>&1 &"
for _ in $(seq 100); do
  DISPLAY=$display xdotool search --name 'Quillory' >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=$display xdotool search --name 'Quillory' >/dev/null 2>&1 || fail "no window came up"
sleep 1
[[ -n $shot ]] && DISPLAY=$display import -window root "$shot"
chroot "$root" pkill -u tester quillory || true
echo "clean Debian 12: the package installs; quillory-cli, the MIME type and the window work"
