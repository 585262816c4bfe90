#!/usr/bin/env bash
# Prints a job file through the render module for the PCL XL model and renders what it wrote with
# the independent PCL XL interpreter; fails on a velprint failure, on any interpreter error or
# warning, and when the interpreter's page count is not the one the job asks for.
#
#   render_job.sh VELPRINT JOB OUT PAGES [velprint options...]
#
# OUT is the prefix of what it writes: OUT.prn, OUT-001.png ..., OUT.log. PAGES is the page count
# the job asks for, or "auto": one page for each `page` statement of the job (an aborted document
# still closes the page it was in). The interpreter is $VEL_PXL2PNG, else
# ../shared/tools/pclxl/pxl2png beside the checkout; without one the test reports itself skipped
# (exit status 77).
set -u
velprint=$1 job=$2 out=$3 pages=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
interpreter=${VEL_PXL2PNG:-$here/../../../shared/tools/pclxl/pxl2png}
if [ ! -x "$interpreter" ]; then
  echo "SKIPPED: no PCL XL interpreter ($interpreter); set VEL_PXL2PNG to a pxl2png (see docs/building.md)"
  exit 77
fi
if [ "$pages" = auto ]; then
  pages=$(grep -cE '^page( |$)' "$job")
fi
mkdir -p "$(dirname "$out")"
rm -f "$out.prn"
if ! "$velprint" -q "$@" --data @pclxl -o "$out.prn" "$job"; then
  echo "FAILED: velprint could not print $job"
  exit 1
fi
summary=$("$interpreter" "$out.prn" "$out")
status=$?
echo "$summary"
if [ "$status" -ne 0 ]; then
  echo "FAILED: the interpreter reported status $status (see $out.log)"
  cat "$out.log"
  exit 1
fi
rendered=$(printf '%s\n' "$summary" | sed -nE 's/.*ok, ([0-9]+) page.*/\1/p')
if [ "$rendered" != "$pages" ]; then
  echo "FAILED: the interpreter drew ${rendered:-no} page(s), the job asks for $pages"
  exit 1
fi
echo "ok: $pages page(s) drawn clean"
