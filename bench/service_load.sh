#!/usr/bin/env bash
# The local service under load: 200 concurrent clients (wrk) for 30 s on the catalogue
# routes, three times, with the service's resident memory after each run; next to the
# same load on the cheapest route it has (a 100-byte installer body), the service's floor.
# Fails when a request fails or memory grows by more than 10 % from the second run to the third.
#   bash bench/service_load.sh [build-folder] [seconds]
set -euo pipefail
build="${1:-build}"
seconds="${2:-30}"
server="$build/server/lumora-server"
[ -x "$server" ] || { echo "build the service first: $server" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
LUMORA_SERVER_DB="$work/service.db" "$server" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q '^LISTENING ' "$work/out" && break; sleep 0.1; done
base="$(sed -n 's/^LISTENING //p' "$work/out")"
origin="${base%/api/v1}"

cat >"$work/catalogue.lua" <<'LUA'
local paths = { "/api/v1/games", "/api/v1/games/category/rpg", "/api/v1/games/search?q=%E6%B8%B8%E6%88%8F",
                "/api/v1/games/1", "/api/v1/games/2" }
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", paths[(n % #paths) + 1])
end
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT requests=%d rps=%.0f p50_ms=%.1f p99_ms=%.1f errors=%d non2xx=%d\n",
    summary.requests, summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000,
    latency:percentile(99) / 1000, e.connect + e.read + e.write + e.timeout, e.status))
end
LUA
sed -e 's|^local paths = .*|local paths = { "/files/installers/floor.exe?size=100" }|' -e '/^                "\/api/d' "$work/catalogue.lua" >"$work/floor.lua"

rss() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
run() { wrk -t2 -c200 -d"${seconds}s" --timeout 10s -s "$1" "$origin" | sed -n 's/^RESULT //p'; }

wrk -t2 -c200 -d3s -s "$work/catalogue.lua" "$origin" >/dev/null   # warm-up
before="$(rss)"
results=(); memory=()
for i in 1 2 3; do
    results+=("$(run "$work/catalogue.lua")")
    memory+=("$(rss)")
done
floor="$(run "$work/floor.lua")"

for i in 0 1 2; do echo "catalogue routes, run $((i + 1)): ${results[$i]}"; done
echo "floor (100-byte body):   $floor"
echo "service memory: ${before} MiB before, then ${memory[0]}, ${memory[1]}, ${memory[2]} MiB after each run"
status=0
for result in "${results[@]}" "$floor"; do
    case "$result" in *"errors=0 non2xx=0"*) ;; *) echo "FAILED: requests failed"; status=1 ;; esac
done
# The first runs fill the allocator's per-thread pools; a leak keeps growing after that.
if awk -v a="${memory[1]}" -v b="${memory[2]}" 'BEGIN { exit !(b > a * 1.10) }'; then
    echo "FAILED: memory grew from run 2 to run 3"; status=1
fi
exit $status
