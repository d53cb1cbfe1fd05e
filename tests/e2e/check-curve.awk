# Compares a saved data file (x TAB y per line, CR LF ends) with the true curve it was traced
# from (CSV "x,y" with a header, x ascending). Every saved point whose X lies inside the curve's
# X range, less a margin at each end, must be within tol of the curve, linearly interpolated;
# and at least minpoints points must have been checked.
#   awk -v tol=0.48 -v margin=0.5 -v minpoints=400 -f check-curve.awk curve.csv data.dat
BEGIN { n = 0; checked = 0; bad = 0; worst = 0 }
FNR == NR {
  if (FNR == 1) { FS = ","; next }
  split($0, f, ",")
  cx[n] = f[1] + 0; cy[n] = f[2] + 0; n++
  next
}
{
  line = $0; sub(/\r$/, "", line)
  if (line == "") next
  split(line, f, "\t")
  x = f[1] + 0; y = f[2] + 0
  if (x < cx[0] + margin || x > cx[n - 1] - margin) next
  lo = 0; hi = n - 1
  while (hi - lo > 1) { mid = int((lo + hi) / 2); if (cx[mid] <= x) lo = mid; else hi = mid }
  t = (x - cx[lo]) / (cx[hi] - cx[lo])
  want = cy[lo] + t * (cy[hi] - cy[lo])
  d = y - want; if (d < 0) d = -d
  if (d > worst) { worst = d; worstx = x }
  checked++
  if (d > tol) { bad++; if (bad <= 5) printf "off the curve: x=%s y=%s, curve %.6g (by %.4g)\n", x, y, want, d }
}
END {
  printf "checked %d points, %d off the curve, worst %.4g at x=%s, tolerance %.4g\n", checked, bad, worst, worstx, tol
  if (checked < minpoints) { printf "too few points checked (%d < %d)\n", checked, minpoints; exit 1 }
  exit bad > 0 ? 1 : 0
}
