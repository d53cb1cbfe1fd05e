#!/usr/bin/env bash
# Checks of the installed program, run by CTest (tests/install/CMakeLists.txt):
#   check-install.sh desktop-entry FILE.desktop
#   check-install.sh metainfo FILE.metainfo.xml VERSION
#   check-install.sh prefix BUILD PREFIX ID VERSION GUIDE_FROM_BIN SAMPLES
#   check-install.sh package BUILD WORK VERSION
set -euo pipefail

fail() { echo "FAIL: $*"; exit 1; }

# A PNG's width and height from its header, as WxH.
png_size() {
  local b
  read -ra b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# Every file an install lays out, relative to the prefix, sorted.
installed_files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

case "$1" in
desktop-entry)
  # Hints (two main categories are asked for: Graphics and Science) are not failures.
  out=$(desktop-file-validate "$2" 2>&1) || fail "desktop-file-validate: $out"
  if grep -E ': (error|warning):' <<< "$out"; then fail "desktop-file-validate complains"; fi
  grep -qx 'Exec=vantrel %F' "$2" || fail "Exec= is not 'vantrel %F'"
  grep -qx 'Categories=Graphics;Science;' "$2" || fail "Categories= is not Graphics;Science;"
  echo "desktop entry valid"
  ;;

metainfo)
  appstreamcli validate --no-net "$2" || fail "appstreamcli validate"
  grep -q "<release version=\"$3\"" "$2" || fail "no release entry for version $3"
  echo "metadata valid"
  ;;

prefix)
  build=$2 prefix=$3 id=$4 version=$5 guide=$6 samples=$7
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" > /dev/null || fail "cmake --install"
  expected=(
    bin/vantrel
    "share/applications/$id.desktop"
    "share/icons/hicolor/scalable/apps/$id.svg"
    "share/icons/hicolor/48x48/apps/$id.png"
    "share/icons/hicolor/256x256/apps/$id.png"
    "share/metainfo/$id.metainfo.xml"
    share/doc/vantrel/user-guide.html
    share/doc/vantrel/guide/opened.png
  )
  for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "not installed: $f"; done
  for size in 48 256; do
    got=$(png_size "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")
    [ "$got" = "${size}x$size" ] || fail "the ${size}x$size icon is $got"
  done
  # The program looks for its guide at this place relative to its own folder.
  [ -f "$prefix/bin/$guide" ] || fail "the guide is not at bin/$guide"
  # The whole tree as software centres read it: metadata, desktop entry and icon together.
  appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

  export QT_QPA_PLATFORM=offscreen
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home
  chmod 700 "$home"
  answer=$("$prefix/bin/vantrel" --version) || fail "vantrel --version failed"
  [ "$answer" = "Telvara Vantrel $version" ] || fail "vantrel --version says '$answer'"
  "$prefix/bin/vantrel" --help | grep -q -- '--calibration <FILE.cal>' || fail "--help"
  if "$prefix/bin/vantrel" --no-such-option 2> "$home/err"; then fail "a bad option passed"; fi
  grep -q "no-such-option" "$home/err" || fail "a bad option is not named"
  # The window itself, on a sample with its calibration: still running after two seconds.
  status=0
  timeout 2 "$prefix/bin/vantrel" "$samples/glow-on-dark.png" \
    --calibration "$samples/glow-on-dark.cal" > "$home/out" 2>&1 || status=$?
  [ $status -eq 124 ] || { cat "$home/out"; fail "the installed program ended with $status"; }
  echo "install into $prefix complete and the program starts"
  ;;

package)
  build=$2 work=$3 version=$4
  rm -rf "$work"
  mkdir -p "$work"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
  deb=$(ls "$work"/vantrel_"$version"_*.deb 2> /dev/null | head -1)
  [ -n "$deb" ] || fail "no vantrel_${version}_*.deb in $work"
  cmake --install "$build" --prefix "$work/expected" > /dev/null || fail "cmake --install"
  installed_files "$work/expected" > "$work/expected.txt"
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./usr/||p' | grep -v '/$' | sort \
    > "$work/packaged.txt"
  missing=$(comm -23 "$work/expected.txt" "$work/packaged.txt")
  [ -z "$missing" ] || fail "installed but not in the package: $missing"
  [ "$(dpkg-deb -f "$deb" Package)" = vantrel ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libc6 libqt6widgets6 libqt6svg6; do
    grep -q "\b$lib\b" <<< "$depends" || fail "Depends lacks $lib: $depends"
  done
  echo "$deb holds $(wc -l < "$work/expected.txt") installed files; Depends: $depends"
  ;;

*)
  fail "unknown check $1"
  ;;
esac
