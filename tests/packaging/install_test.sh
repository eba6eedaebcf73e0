#!/usr/bin/env bash
# cmake --install puts the programs, the desktop file, the icons, the MIME entry and the man
# pages in place; the MIME database then knows *.qlw files by name and by content; cpack builds
# a Debian package that holds the same files and depends on Qt's libraries.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
share=$work/prefix/share
for f in bin/quillory bin/quillory-cli share/applications/quillory.desktop share/mime/packages/quillory.xml \
         share/icons/hicolor/scalable/apps/quillory.svg share/icons/hicolor/48x48/apps/quillory.png \
         share/icons/hicolor/256x256/apps/quillory.png share/man/man1/quillory.1 share/man/man1/quillory-cli.1; do
  [[ -s $work/prefix/$f ]] || fail "not installed: $f"
done
"$work/prefix/bin/quillory-cli" version >/dev/null || fail "the installed CLI does not run"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/quillory.desktop" || fail "desktop file is not valid"
fi
if command -v man >/dev/null; then
  for page in quillory quillory-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1" 2>&1 >/dev/null || true)
    [[ -z $warnings ]] || fail "man page $page: $warnings"
  done
fi

if command -v update-mime-database >/dev/null && command -v mimetype >/dev/null; then
  update-mime-database "$share/mime"
  cp "$source/tests/data/storage/two_pages.qlw" "$work/notes.qlw"
  cp "$source/tests/data/storage/two_pages.qlw" "$work/no-extension"
  printf 'plain words\n' > "$work/other.txt"
  export XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$work/empty"
  [[ $(mimetype -b "$work/notes.qlw") == application/x-quillory-category ]] || fail "*.qlw not known by name"
  [[ $(mimetype -b -M "$work/no-extension") == application/x-quillory-category ]] || fail "category not known by content"
  [[ $(mimetype -b "$work/other.txt") != application/x-quillory-category ]] || fail "a text file taken for a category"
  if command -v xdg-mime >/dev/null; then
    [[ $(xdg-mime query filetype "$work/notes.qlw") == application/x-quillory-category ]] || fail "xdg-mime"
  fi
fi

if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null) || fail "cpack -G DEB"
  deb=$(ls "$work"/deb/quillory_*.deb)
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/quillory ./usr/bin/quillory-cli ./usr/share/applications/quillory.desktop \
           ./usr/share/mime/packages/quillory.xml ./usr/share/man/man1/quillory.1; do
    grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for d in libqt6widgets6 qt6-qpa-plugins; do
    grep -q "$d" <<<"$depends" || fail "package does not depend on $d: $depends"
  done
fi
echo "install layout OK"
