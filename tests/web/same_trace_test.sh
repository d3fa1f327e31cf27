#!/usr/bin/env bash
# The same seed gives the same trace, byte for byte, from the native game and from its
# WebAssembly build under node: the bot plays each seed's stages headless on both.
#   same_trace_test.sh NATIVE_CUPFALL WASM_CUPFALL_JS SCENE WORK_DIR [SEEDS] [STAGES]
set -euo pipefail
native=$1 wasm=$2 scene=$3 work=$4
seeds=${5:-8} stages=${6:-6}
node=${CUPFALL_NODE:-node}
rm -rf "$work"
mkdir -p "$work"
differ=0
for seed in $(seq 1 "$seeds"); do
  for kind in native wasm; do
    args=(--headless --seed "$seed" --stages "$stages" --scene "$scene"
          --data-dir "$work/$kind-$seed" --trace "$work/$kind-$seed.trace")
    if [ "$kind" = native ]; then
      "$native" "${args[@]}" >"$work/$kind-$seed.out"
    else
      "$node" --no-experimental-fetch "$wasm" "${args[@]}" >"$work/$kind-$seed.out"
    fi
  done
  if cmp -s "$work/native-$seed.trace" "$work/wasm-$seed.trace"; then
    echo "seed $seed: the same trace ($(wc -l <"$work/native-$seed.trace") lines)"
  else
    line=$( (cmp "$work/native-$seed.trace" "$work/wasm-$seed.trace" || true) | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "seed $seed: the traces differ from line ${line:-?}:"
    echo "  native: $(sed -n "${line:-1}p" "$work/native-$seed.trace" | cut -c1-200)"
    echo "  wasm:   $(sed -n "${line:-1}p" "$work/wasm-$seed.trace" | cut -c1-200)"
    differ=$((differ + 1))
  fi
done
echo "$((seeds - differ)) passed, $differ failed"
[ "$differ" -eq 0 ]
