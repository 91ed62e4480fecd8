#!/usr/bin/env bash
# make bench: times DeployTools against 7-Zip's console extractor (7zz.exe x) on the same
# archive, shaped like the vendor's tools archive, under Wine; prints the medians, their ratio,
# the worker count and the peak private memory; then a run of 24 licences on one worker and on
# every core (batch_bench.cpp); then the window soak (window_soak.cpp) and Wine's own starts of
# a trivial child (start_probe.cpp).   bench/run.sh BUILD [ROUNDS [WORKERS]]
# WORKERS (or ORVANDEL_BENCH_WORKERS) forces the extraction worker count; default one per core.
# ORVANDEL_BENCH_PARTS picks the parts (default "deploy batch soak probe").
set -euo pipefail
build=$(realpath -m "${1:-build}")
rounds=${2:-7}
workers=${3:-${ORVANDEL_BENCH_WORKERS:-0}}
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$(bash "$root/scripts/flavour.sh")
arch=$([ "$flavour" = win64 ] && echo x86_64 || echo i686)
sevenzip=${ORVANDEL_CACHE:-/var/cache/orvandel}/built/$arch/7zz.exe
echo "bench: the $flavour flavour"

parts=" ${ORVANDEL_BENCH_PARTS:-deploy batch soak probe} "
cmake --build "$build/$flavour" --target deploy_bench batch_bench window_soak start_probe -j2
bench="$build/$flavour/bench"
# The scratch folder (TEMP, ALLUSERSPROFILE, current directory, 7zz output); on tmpfs
# (ORVANDEL_BENCH_SCRATCH=/dev/shm/...) the figures leave the disk out.
scratch=${ORVANDEL_BENCH_SCRATCH:-$bench/scratch}
rm -rf "$scratch" && mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
win() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
if [[ $parts == *" deploy "* ]]; then
python3 -c 'import sys, zipfile; i = zipfile.ZipFile(sys.argv[1]).infolist(); f = [x for x in i if not x.is_dir()]; print(f"archive: {len(i)} entries, {sum(x.file_size for x in f):,} bytes unpacked, {sum(x.compress_size for x in f):,} packed")' "$bench/payload.zip"
bash "$root/scripts/test-env.sh" --only="$flavour" "$build" \
  "$root/scripts/wine-run.sh" --arch="$arch" "$build/$flavour/wineprefix" "$bench/deploy_bench.exe" \
  "$(win "$scratch")" "$(win "$bench/payload.zip")" "$(win "$sevenzip")" "$rounds" "$workers"
fi

# A run of several licences (ORVANDEL_BENCH_LICENCES, 24) on one worker and on every core, each
# ring command of the stand-in burning ORVANDEL_BENCH_BURN_MS (300) of processor time.
if [[ $parts == *" batch "* ]]; then
echo "bench: a run of several licences, one worker against every core"
batch_scratch="$scratch/batch"
mkdir -p "$batch_scratch"
bash "$root/scripts/test-env.sh" --only="$flavour" "$build" \
  "$root/scripts/wine-run.sh" --arch="$arch" "$build/$flavour/wineprefix" "$bench/batch_bench.exe" \
  "$(win "$batch_scratch")" "${ORVANDEL_BENCH_BATCH_ROUNDS:-5}" "${ORVANDEL_BENCH_LICENCES:-24}" "${ORVANDEL_BENCH_BURN_MS:-300}"
fi

# The window soak: ORVANDEL_BENCH_SOAK_LICENCES (1,000) licences given to Orvandel.exe on its
# command line, ORVANDEL_BENCH_SOAK_RUNS (1) times, in a prefix set up as the end-to-end tests'.
if [[ $parts == *" soak "* ]]; then
  for run in $(seq "${ORVANDEL_BENCH_SOAK_RUNS:-1}"); do
    echo "bench: window soak, run $run"
    soak_scratch="$scratch/soak"
    rm -rf "$soak_scratch" && mkdir -p "$soak_scratch"
    bash "$root/scripts/test-env.sh" --only="$flavour" "$build" \
      "$root/tests/e2e/e2e-wine.sh" --arch="$arch" "$build/$flavour/wineprefix-soak" 96 "$bench/window_soak.exe" \
      "$(win "$soak_scratch")" "${ORVANDEL_BENCH_SOAK_LICENCES:-1000}" || echo "bench: the soak's run $run failed"
  done
fi

# Wine's own starts, as the tools are started, with and without the fixed address-space
# layout that wine-run.sh gives every Wine process (ORVANDEL_BENCH_STARTS, 6,000, on 4 threads).
if [[ $parts == *" probe "* ]]; then
  echo "bench: Wine's starts of a trivial child, under wine-run.sh (fixed layout)"
  bash "$root/scripts/test-env.sh" --only="$flavour" "$build" \
    "$root/scripts/wine-run.sh" --arch="$arch" "$build/$flavour/wineprefix" "$bench/start_probe.exe" \
    "${ORVANDEL_BENCH_STARTS:-6000}" 4 || true
  echo "bench: the same with the random layout (the loader started directly)"
  loader=/usr/lib/wine/$([ "$arch" = x86_64 ] && echo wine64 || echo wine)
  bash "$root/scripts/test-env.sh" --only="$flavour" "$build" \
    env WINEPREFIX="$build/$flavour/wineprefix" WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 WINELOADER="$loader" \
    "$loader" "$(win "$bench/start_probe.exe")" "${ORVANDEL_BENCH_STARTS:-6000}" 4 </dev/null || true
fi
