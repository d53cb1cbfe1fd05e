#!/usr/bin/env bash
# The program's three file writers (data file, calibration file, settings file) on a small full
# file system, end to end through their command-line front (vantrel_writer_probe). Each is asked
# to replace an existing file the disk has no room for: it must fail with the message the user
# sees, and the old file must keep every byte, with no temporary file left behind.
#
# Needs the right to mount a tmpfs; without it the script says so and exits 77 (skipped).
# Usage: full-disk.sh PATH-TO-vantrel_writer_probe
set -u
probe=${1:?usage: full-disk.sh PATH-TO-vantrel_writer_probe}
# The script runs in a mount namespace of its own where it can, so its mount disappears with it
# even when it is killed before it could unmount.
if [ -z "${VANTREL_FULL_DISK_NAMESPACE:-}" ] && unshare --mount --propagation private true \
  2>/dev/null; then
  VANTREL_FULL_DISK_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
page=4096
work=$(mktemp -d) || exit 1
chmod 0755 "$work"  # an ordinary user runs the probe in the last part
disk=$work/disk
mkdir "$disk"
cleanup() {
  umount -l "$disk" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! mount -t tmpfs -o size=256k,mode=0755 tmpfs "$disk" 2>"$work/mount.err"; then
  echo "SKIPPED: cannot mount a small tmpfs ($(tr -d '\n' <"$work/mount.err")); the full-disk"
  echo "checks need the right to mount (run as an administrator)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Fills the disk until exactly $1 bytes are free.
fill_leaving() {
  rm -f "$disk/.filler"
  dd if=/dev/zero of="$disk/.filler" bs=64k 2>/dev/null
  local size
  size=$(stat -c %s "$disk/.filler")
  truncate -s $((size / page * page - $1)) "$disk/.filler"
  local free
  free=$(($(stat -f -c '%a * %S' "$disk")))
  [ "$free" -eq "$1" ] || fail "the disk has $free bytes free, not $1"
}

# check NAME FILE MESSAGE [as USER] -- PROBE-ARGUMENTS...: the probe must fail with MESSAGE and
# leave FILE and its folder as they were.
check() {
  local name=$1 file=$2 want=$3
  shift 3
  local run=()
  if [ "$1" = as ]; then
    run=(setpriv --reuid="$2" --regid="$2" --clear-groups)
    shift 2
  fi
  shift  # --
  local folder
  folder=$(dirname "$file")
  cp -p "$file" "$work/before"
  ls -A "$folder" | grep -v '\.lock$' >"$work/listing-before"
  local got status
  got=$("${run[@]}" "$probe" "$@")
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1 (refused)"
  [ "$got" = "$want" ] || fail "$name: message '$got', expected '$want'"
  cmp -s "$file" "$work/before" || fail "$name: the old file changed ($(stat -c %s "$file") bytes)"
  ls -A "$folder" | grep -v '\.lock$' >"$work/listing-after"
  cmp -s "$work/listing-before" "$work/listing-after" || fail "$name: files left behind:" \
    "$(comm -13 "$work/listing-before" "$work/listing-after" | tr '\n' ' ')"
  echo "checked: $name"
}

# The old files, written while there is room: a data file of 800 points (about 11 kB), a
# calibration file with extra lines, a settings file.
"$probe" data "$disk/scan.dat" 800 || fail "cannot write the old data file"
"$probe" calibration "$disk/scan.cal" || fail "cannot write the old calibration file"
for i in $(seq 1 40); do printf 'Comment%d=scan 12\r\n' "$i" >>"$disk/scan.cal"; done
for key in Left Top Width Height WindowState ToolBar; do
  "$probe" settings "$disk/vantrel.ini" WindowPosition "$key" 30 || fail "cannot write settings"
done
"$probe" settings "$disk/vantrel.ini" Path CurrentPath /home/user/charts/ || fail "settings"

fill_leaving $page
check "data file, one page free" "$disk/scan.dat" "Disk full" -- data "$disk/scan.dat" 820

fill_leaving 0
check "data file, no page free" "$disk/scan.dat" "Disk full" -- data "$disk/scan.dat" 820
check "calibration file, no page free" "$disk/scan.cal" "No space left on device" \
  -- calibration "$disk/scan.cal"
check "settings file, no page free" "$disk/vantrel.ini" "Unable to write to $disk/vantrel.ini" \
  -- settings "$disk/vantrel.ini" Path CurrentPath /home/user/new/

# A folder where the user may write the file but not create one: the file is written in place,
# and a full disk must still leave it whole. The administrator passes over folder permissions,
# so this part runs the probe as an ordinary user ("nobody").
nobody=65534
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null &&
  setpriv --reuid=$nobody --regid=$nobody --clear-groups test -x "$probe"; then
  rm -f "$disk/.filler"
  mkdir "$disk/locked"
  "$probe" data "$disk/locked/scan.dat" 800 || fail "cannot write the old data file"
  chown $nobody:$nobody "$disk/locked/scan.dat"
  fill_leaving $page
  check "data file in place, one page free" "$disk/locked/scan.dat" "Disk full" \
    as $nobody -- data "$disk/locked/scan.dat" 1400
else
  echo "not checked: writing in place (needs the administrator and setpriv, and a probe an"
  echo "ordinary user may run)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all full-disk checks passed"
