#!/bin/sh
# Runs the compile it is given (with -fsyntax-only, which writes no object),
# then leaves an empty object in its place, so that the next build checks again
# only the headers that changed.
set -e
"$@"
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
[ -n "$out" ] && : >"$out"
