#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 60) over its seed corpus. New inputs go to a scratch
# folder, so the committed corpus only changes by hand.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build/fuzz"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root/host" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESTORA_FUZZ=ON -DVESTORA_BUILD_TESTS=OFF -DVESTORA_BUILD_BENCH=OFF \
    -DVESTORA_FRONTEND_DIST="$root/kiosk/dist" >/dev/null
fi
targets=(vestora_fuzz_serve vestora_fuzz_args)
cmake --build "$build" -j2 --target "${targets[@]}" -- --no-print-directory >/dev/null
for t in "${targets[@]}"; do
  corpus="$root/host/fuzz/corpus/${t#vestora_fuzz_}"
  scratch="$build/corpus-${t#vestora_fuzz_}"
  mkdir -p "$scratch"
  echo "fuzz: $t for ${seconds}s"
  "$build/$t" -max_total_time="$seconds" -print_final_stats=0 "$scratch" "$corpus" 2>"$build/$t.log" ||
    { tail -40 "$build/$t.log"; exit 1; }
done
