#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz/) and runs each for a fixed
# time from its seed corpus, printing one line per target:
#   FUZZ <target> executions=<n> findings=<n>
# Exits non-zero when any target found a crash, a leak, undefined behaviour, a time-out or
# excessive memory use; the input that caused it is kept under build-fuzz/findings/.
#
#   bash scripts/fuzz.sh            # 20 s per target
#   bash scripts/fuzz.sh 600        # 10 min per target
#
# Needs clang-14 and libclang-rt-14-dev (scripts/packages.txt); installs nothing itself.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds-per-target]" >&2
    exit 2
fi
for tool in clang++-14; do
    if ! command -v "$tool" >/dev/null; then
        echo "fuzz: $tool is missing (Debian packages clang-14 and libclang-rt-14-dev)" >&2
        exit 2
    fi
done

build="${LUMORA_FUZZ_BUILD_DIR:-build-fuzz}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
cmake --build "$build" -j2 >/dev/null

targets=(fuzz_game fuzz_user fuzz_downloadlist fuzz_api_answers fuzz_filename)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings_dir="$build/findings"
mkdir -p "$findings_dir"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
for target in "${targets[@]}"; do
    # The run grows its corpus in a copy, so the seeds in the repository stay as they are.
    corpus="$work/$target/corpus"
    artifacts="$work/$target/artifacts/"
    mkdir -p "$corpus" "$artifacts"
    cp fuzz/corpus/"$target"/* "$corpus"/
    log="$work/$target/log"
    status=0
    "$build/$target" "$corpus" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -max_len=8192 \
        -dict=fuzz/dict/json.dict -artifact_prefix="$artifacts" -print_final_stats=1 \
        >"$log" 2>&1 || status=$?
    executions="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
    findings="$(find "$artifacts" -type f | wc -l)"
    if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then
        # Ended abnormally without saving an input: still a finding.
        findings=1
    fi
    echo "FUZZ $target executions=${executions:-0} findings=$findings"
    if [ "$findings" -ne 0 ]; then
        failed=1
        cp "$artifacts"* "$findings_dir"/ 2>/dev/null || true
        grep -E 'FUZZ CHECK FAILED|ERROR: |SUMMARY: |runtime error' -A3 "$log" | head -40 >&2 || true
        echo "fuzz: $target: inputs kept in $findings_dir; reproduce with $build/$target <input>" >&2
    fi
done
exit "$failed"
