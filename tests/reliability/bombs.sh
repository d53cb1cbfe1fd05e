#!/bin/bash
# Decoding bombs and special files, each opened through the real decoding path (File > Open and
# the open dialog's preview) by the picture check driver under a bound on time and memory: each
# must be refused with its message within the time bound.
#
#   bombs.sh DRIVER WORK-FOLDER [MEMORY-KB]     (MEMORY-KB 0: no memory bound)
set -u
driver=$1
work=$2
memory_kb=${3:-1048576}
seconds=10

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The bombs: small files that once cost minutes and gigabytes each.
"$driver" write emf "$work/rectangles.emf" || exit 2    # 32 MB of rectangles
"$driver" write emf-svg "$work/converted.emf" || exit 2 # 300,000 rectangles on a large frame
"$driver" write jpeg "$work/scans.jpg" || exit 2        # one scan repeated 2,000 times
"$driver" write wmf "$work/records.wmf" || exit 2       # 3 million records
# Special files named like pictures.
mkfifo "$work/pipe.png" || exit 2
ln -s /dev/zero "$work/zero.jpg" || exit 2
truncate -s 1500M "$work/large.png" || exit 2           # sparse: takes no disk

failures=0
check() {
  local name=$1 command=$2 path=$3 want=$4
  local start end output status
  start=$(date +%s%N)
  output=$(
    if [ "$memory_kb" -gt 0 ]; then ulimit -v "$memory_kb"; fi
    exec timeout -k 2 "$seconds" "$driver" "$command" "$path" 2>"$work/stderr"
  )
  status=$?
  end=$(date +%s%N)
  local elapsed=$(((end - start) / 1000000))
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "FAIL $name ($command): still running after ${seconds} s"
    failures=$((failures + 1))
  elif [ "$status" -ne 1 ] || ! grep -Eq -- "$want" <<<"$output"; then
    echo "FAIL $name ($command): exit $status after ${elapsed} ms: $output"
    echo "     expected: $want"
    sed 's/^/     /' "$work/stderr"
    failures=$((failures + 1))
  else
    echo "ok   $name ($command, ${elapsed} ms): $output"
  fi
}

for command in open preview; do
  check "EMF of 1.4 million records" $command "$work/rectangles.emf" \
    '^Metafile is too complex to draw'
  check "EMF converting to too large a drawing" $command "$work/converted.emf" \
    '^Metafile is too complex to draw \([0-9]+ MB of converted drawing'
  check "JPEG repeating one scan 2,000 times" $command "$work/scans.jpg" \
    '^JPEG picture has too many scans'
  check "WMF of 3 million records" $command "$work/records.wmf" \
    '^Metafile is too complex to draw'
  check "pipe" $command "$work/pipe.png" 'It is not a regular file$'
  check "link to /dev/zero" $command "$work/zero.jpg" 'It is not a regular file$'
done
check "1.5 GB of zero bytes" open "$work/large.png" \
  '^Cannot load image. Invalid or unexpected PNG image format.'
check "1.5 GB of zero bytes" preview "$work/large.png" '^Picture file is too large'

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
