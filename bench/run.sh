#!/usr/bin/env bash
# make bench: times DeployTools against 7-Zip's console extractor (7zz.exe x) on the same
# archive, shaped like the vendor's tools archive, under Wine; prints the medians, their ratio,
# the worker count and the peak private memory; then a run of 24 licences on one worker and on
# every core (batch_bench.cpp).   bench/run.sh BUILD [ROUNDS [WORKERS]]
# WORKERS (or ORVANDEL_BENCH_WORKERS) forces the extraction worker count; default one per core.
set -euo pipefail
build=$(realpath -m "${1:-build}")
rounds=${2:-7}
workers=${3:-${ORVANDEL_BENCH_WORKERS:-0}}
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$(bash "$root/scripts/flavour.sh")
arch=$([ "$flavour" = win64 ] && echo x86_64 || echo i686)
sevenzip=${ORVANDEL_CACHE:-/var/cache/orvandel}/built/$arch/7zz.exe
echo "bench: the $flavour flavour"

cmake --build "$build/$flavour" --target deploy_bench batch_bench -j2
bench="$build/$flavour/bench"
# The scratch folder (TEMP, ALLUSERSPROFILE, current directory, 7zz output); on tmpfs
# (ORVANDEL_BENCH_SCRATCH=/dev/shm/...) the figures leave the disk out.
scratch=${ORVANDEL_BENCH_SCRATCH:-$bench/scratch}
rm -rf "$scratch" && mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
win() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
python3 -c 'import sys, zipfile; i = zipfile.ZipFile(sys.argv[1]).infolist(); f = [x for x in i if not x.is_dir()]; print(f"archive: {len(i)} entries, {sum(x.file_size for x in f):,} bytes unpacked, {sum(x.compress_size for x in f):,} packed")' "$bench/payload.zip"
bash "$root/scripts/test-env.sh" --only="$flavour" "$build" \
  "$root/scripts/wine-run.sh" --arch="$arch" "$build/$flavour/wineprefix" "$bench/deploy_bench.exe" \
  "$(win "$scratch")" "$(win "$bench/payload.zip")" "$(win "$sevenzip")" "$rounds" "$workers"

# A run of several licences (ORVANDEL_BENCH_LICENCES, 24) on one worker and on every core, each
# ring command of the stand-in burning ORVANDEL_BENCH_BURN_MS (300) of processor time.
echo "bench: a run of several licences, one worker against every core"
batch_scratch="$scratch/batch"
mkdir -p "$batch_scratch"
bash "$root/scripts/test-env.sh" --only="$flavour" "$build" \
  "$root/scripts/wine-run.sh" --arch="$arch" "$build/$flavour/wineprefix" "$bench/batch_bench.exe" \
  "$(win "$batch_scratch")" "${ORVANDEL_BENCH_BATCH_ROUNDS:-5}" "${ORVANDEL_BENCH_LICENCES:-24}" "${ORVANDEL_BENCH_BURN_MS:-300}"
