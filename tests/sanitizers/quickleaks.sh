#!/usr/bin/env bash
# Runs a window test of the sanitizer tree: first with AddressSanitizer's fast unwinder, then,
# only when that run's one fault is a leak report this script cannot place, once more with the
# slow unwinder, whose verdict stands.
#
#   quickleaks.sh TEST [ARGS...]
#
# Why: Qt's libraries keep no frame pointers, so the leak suppressions (lsan.supp), which name
# frames deep inside Qt, need the slow unwinder on every allocation, which made these tests five
# times slower. The fast unwinder records the allocating function alone. A fast run passes when
# its tests passed, no other sanitizer spoke, and every block of its leak report was allocated by
# one of the Qt functions below: the pictures the software renderer keeps until the process
# ends, and the QML data of an accessibility object Qt never frees (both in lsan.supp with their
# full reasons). A block allocated by our code, or by anything not listed, sends the test to the
# slow run, which matches lsan.supp as before; so a leak of ours fails as it always did, only
# later.
set -uo pipefail

# The allocating function (or, for Qt's unnamed internal functions, its place in the library)
# of each block Qt leaves behind in the window tests.
known_allocators=(
    'QImageData::create('
    'QPixmap::fromImage('
    'QSGTexture::QSGTexture('
    'QtSharedPointer::ExternalRefCountData::getAndRef('
    'libQt6Quick.so.6+0x27e529)'
    'QQmlData::createQQmlData('
    'QQmlData::attachedProperties('
    'qmlAttachedPropertiesObject('
    'libQt6Qml.so.6+0x3ea7ac)'
)

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=1" QTEST_DISABLE_STACK_DUMP=1 "$@" >"$log" 2>&1
rc=$?
cat "$log"
if [ "$rc" -eq 0 ]; then
    exit 0
fi
if ! grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log" \
    || grep -q -e 'ERROR: AddressSanitizer' -e 'runtime error:' "$log" \
    || ! grep -q '^Totals: [0-9]* passed, 0 failed' "$log"; then
    exit "$rc"
fi

# The second line of each leak's stack (#1) is the function that called the allocator.
unplaced="$(awk '/^(Direct|Indirect) leak of/ { want = 1; next }
    want && /^ *#1 / { print; want = 0 }' "$log" | grep -v -F "${known_allocators[@]/#/-e}")"
if [ -z "$unplaced" ] && awk '/^(Direct|Indirect) leak of/ { n++ } END { exit !(n > 0) }' "$log"; then
    echo "quickleaks: every leaked block above was allocated inside Qt by a function known to leave its blocks at exit"
    exit 0
fi

echo "quickleaks: leaks not placed by the fast run; running again with full allocation stacks"
exec env ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0:malloc_context_size=10" "$@"
