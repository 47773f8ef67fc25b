#!/bin/sh
# Builds the JSON reader and writer and a driver with clang's UBSan, which
# reports undefined behaviour that gcc's does not see, and runs the driver.
#
#   json_clang_ubsan.sh <clang++> <source folder> <build folder> <Qt include folders, ':' between> <Qt Core library>
set -eu
clang=$1
src=$2
out=$3
includes=$4
qtcore=$5

flags="-std=c++17 -fPIC -O1 -g -fsanitize=undefined -fno-sanitize-recover=all -I$src"
old_ifs=$IFS
IFS=:
for folder in $includes; do
    flags="$flags -I$folder"
done
IFS=$old_ifs

mkdir -p "$out"
# shellcheck disable=SC2086
"$clang" $flags "$src/core/data/json.cpp" "$(dirname "$0")/json_ubsan_driver.cpp" "$qtcore" \
    -o "$out/json_ubsan_driver"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$out/json_ubsan_driver"
