#!/usr/bin/env bash
# Installs what is missing, builds, starts the local web service on a free port and the
# program pointed at it. Closing the program stops the service.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

build="${LUMORA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

log="$(mktemp)"
LUMORA_SERVER_PORT="${LUMORA_SERVER_PORT:-0}" "$build/server/lumora-server" > >(tee "$log") 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    base="$(sed -n 's/^LISTENING //p' "$log" | head -n1)"
    [ -n "$base" ] && break
    sleep 0.1
done
if [ -z "${base:-}" ]; then
    echo "the local service did not start" >&2
    exit 1
fi
echo "Local service at $base (sign-in codes appear in this console)"
LUMORA_API_BASE="$base" "$build/src/lumora"
