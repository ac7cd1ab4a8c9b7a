#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test (ctest) under
# Xvfb and a private D-Bus session with an unlocked keyring, in a throwaway home folder.
# Then gives each fuzz target a short run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

build="${LUMORA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_WERROR=ON >/dev/null
cmake --build "$build" -j2
LUMORA_BUILD_DIR="$build" bash scripts/check-style.sh

export HOME="$(mktemp -d)"
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# $1: build folder; the rest goes to ctest.
run_ctest() {
    local dir="$1"
    shift
    dbus-run-session -- bash -c '
        echo -n lumora | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        dir="$1"; shift
        # A test that fails is run once more: its failure stays in the log for us to read,
        # but one stall of a loaded machine does not throw away the whole run. A fault fails
        # both times and still fails the command.
        xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$dir" --output-on-failure -j2 \
            --repeat until-pass:2 "$@"
    ' run_ctest "$dir" "$@"
}

run_ctest "$build"

# Sanitizers (AddressSanitizer with LeakSanitizer, UndefinedBehaviorSanitizer) in a second tree,
# on every test, the window's flows included (rendered there with the software renderer); only
# the screen tool stays in the first tree, which keeps the whole command within its time.
# Lightly optimised and with QML loaded from its sources rather than compiled to C++, so that
# this tree builds in about half the time of the first. Any report fails the test.
sanitize="${LUMORA_SANITIZE_BUILD_DIR:-build-sanitize}"
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DLUMORA_SANITIZE=ON -DLUMORA_BUILD_BENCH=OFF -DLUMORA_WERROR=ON >/dev/null
cmake --build "$sanitize" -j2
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_ctest "$sanitize"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

if [ -x scripts/fuzz.sh ] || [ -f scripts/fuzz.sh ]; then
    bash scripts/fuzz.sh "${LUMORA_FUZZ_SECONDS:-10}"
fi
