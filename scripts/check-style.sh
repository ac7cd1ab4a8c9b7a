#!/usr/bin/env bash
# Checks the habits a compiler does not: every C++ file is laid out as the root .clang-format
# says, and qmllint finds nothing in the QML that scripts/qmllint-baseline.txt does not already
# record. Prints what is wrong and exits non-zero; the test command calls it after the build,
# because qmllint resolves `import Lumora` from the module the build writes.
#
#   bash scripts/check-style.sh                    # check
#   bash scripts/check-style.sh --update-baseline  # record today's qmllint warnings as accepted
#
# Refresh the baseline when the check says entries have gone (a warning was fixed: the lower
# count then guards the fix), or after review, to accept a warning on purpose. The baseline counts
# each (file, warning text, flagged code) without line numbers, so code moving above a warning
# does not disturb it; a new warning, or one more of a recorded kind in a file, fails.
#
# The build folder is $LUMORA_BUILD_DIR or build/, as in scripts/test.sh. The tree checked is the
# one this script sits in, so a copy of the tree can be checked against this checkout's build:
#   LUMORA_BUILD_DIR=/path/to/build bash /tmp/copy/scripts/check-style.sh
# Needs clang-format, qt6-declarative-dev-tools and jq (scripts/packages.txt); installs nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)"
cd "$root"

update=0
case "${1:-}" in
"") ;;
--update-baseline) update=1 ;;
*)
    echo "usage: $0 [--update-baseline]" >&2
    exit 2
    ;;
esac

baseline="scripts/qmllint-baseline.txt"
build="$(cd "${LUMORA_BUILD_DIR:-build}" 2>/dev/null && pwd -P)" || {
    echo "check-style: no build folder at ${LUMORA_BUILD_DIR:-build}; build first" >&2
    exit 1
}
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Tracked files plus new ones not yet added, so a file is checked before its first commit.
# $1: pathspec. Prints absolute paths of files that exist, NUL-separated.
tree_files() {
    git ls-files -z --cached --others --exclude-standard -- "$1" | sort -zu | while IFS= read -r -d '' f; do
        [ -f "$f" ] && printf '%s\0' "$root/$f"
    done
}

failed=0

# --- C++ layout --------------------------------------------------------------------------------
# Pinned to clang-format 14 (Debian 12's): another version lays out some constructs differently,
# and every file was formatted with this one.
check_format() {
    local cf
    cf="$(command -v clang-format-14 || true)"
    if [ -z "$cf" ]; then
        echo "clang-format: clang-format-14 is missing; run scripts/install-deps.sh" >&2
        return 1
    fi
    # clang-format quietly falls back to its own style when it finds no file.
    if [ ! -f .clang-format ]; then
        echo "clang-format: no .clang-format at $root" >&2
        return 1
    fi
    tree_files '*.cpp' >"$scratch/cxx"
    tree_files '*.h' >>"$scratch/cxx"
    local count status=0
    count="$(tr -cd '\0' <"$scratch/cxx" | wc -c)"
    xargs -0 -P2 -n16 "$cf" --style=file --dry-run --Werror <"$scratch/cxx" >"$scratch/format.log" 2>&1 || status=$?
    sed -nE 's/^(.+):[0-9]+:[0-9]+: (warning|error): code should be clang-formatted.*/\1/p' "$scratch/format.log" \
        | sort -u | sed "s|^$root/||" >"$scratch/unformatted"
    if [ -s "$scratch/unformatted" ]; then
        echo "clang-format: $(wc -l <"$scratch/unformatted") of $count files are not formatted (fix with clang-format-14 -i FILE):"
        sed 's/^/  /' "$scratch/unformatted"
        return 1
    fi
    if [ "$status" -ne 0 ]; then
        # Failed without naming a layout fault: an unreadable .clang-format or file.
        echo "clang-format failed:" >&2
        cat "$scratch/format.log" >&2
        return 1
    fi
    echo "clang-format: $count files, all formatted"
}

# --- QML lint ----------------------------------------------------------------------------------
# Writes one line per warning to $scratch/found: key fields (file, text, flagged code) and where
# it is, tab-separated.
run_qmllint() {
    local qmllint=/usr/lib/qt6/bin/qmllint qml_dir
    if [ ! -x "$qmllint" ]; then
        echo "qmllint: $qmllint is missing; run scripts/install-deps.sh" >&2
        return 1
    fi
    if ! command -v jq >/dev/null; then
        echo "qmllint: jq is missing; run scripts/install-deps.sh" >&2
        return 1
    fi
    if [ ! -f "$build/qml/Lumora/qmldir" ]; then
        echo "qmllint: $build/qml/Lumora/qmldir is missing; build first" >&2
        return 1
    fi
    qml_dir="$(/usr/lib/qt6/bin/qtpaths6 --query QT_INSTALL_QML)"

    # The screen tool's scenes are included: they import only Lumora and QtQuick, which resolve,
    # and a scene that no longer fits the types it drives is worth hearing about.
    tree_files '*.qml' >"$scratch/qml"
    local args=(--bare -I "$build/qml" -I "$qml_dir")
    # The same resource files as the build's own lint target, so each file is seen inside its module.
    local qrc
    for qrc in "$build"/src/.rcc/*.qrc; do
        [ -f "$qrc" ] && args+=(--resource "$qrc")
    done
    # One run over every file: a second of work, where a run per file spends half a minute
    # loading the Qt Quick types again each time. qmllint exits 255 when it warns.
    local status=0 qml
    mapfile -d '' qml <"$scratch/qml"
    "$qmllint" "${args[@]}" --json "$scratch/lint.json" "${qml[@]}" >"$scratch/lint.log" 2>&1 || status=$?
    if [ ! -s "$scratch/lint.json" ] || { [ "$status" -ne 0 ] && [ "$status" -ne 255 ]; }; then
        echo "qmllint failed (status $status):" >&2
        cat "$scratch/lint.log" >&2
        return 1
    fi

    # The flagged code tells warnings of one text apart ("Unqualified access" says nothing of
    # what), so every file's lines are at hand for the jq program below.
    jq -R -n 'reduce inputs as $l ({}; .[input_filename] += [$l])' "${qml[@]}" >"$scratch/lines.json" || return 1

    # A module whose import warns is reported once per run, on the first file that imports it;
    # those warnings are keyed to the module, else a new file sorting first would move them.
    # Columns count UTF-16 units and jq slices code points; they agree outside the astral planes.
    jq -r --slurpfile lines "$scratch/lines.json" --arg root "$root/" --arg build "$build/" '
        def tidy: gsub("[\t\r\n]+"; " ") | gsub("\\s+$"; "")
            | gsub("(?<f>\\.qml):[0-9]+(:[0-9]+)?"; "\(.f)")
            | split($root) | join("") | split($build) | join("<build>/");
        ($lines | add) as $src | .files[] | .filename as $file | ($file | ltrimstr($root)) as $rel
        | foreach (.warnings[] | select(.type != "info")) as $w ({module: null};
            if ($w.message | test("^Warnings occurred while importing module ")) then
                .module = ($w.message | capture("module \"(?<m>[^\"]*)\"").m) | .key = "import \(.module)"
            elif .module != null and (($w.line // 0) == 0) then
                .key = "import \(.module)"
            else
                .module = null | .key = $rel
            end;
            [ .key,
              ($w.message | tidy),
              (if ($w.line // 0) > 0 and ($w.length // 0) > 0 then
                   ($src[$file][$w.line - 1] // "")[$w.column - 1 : $w.column - 1 + $w.length] | tidy
               else "" end),
              (if ($w.line // 0) > 0 then "\($rel):\($w.line):\($w.column)" else $rel end) ]
            | @tsv)
    ' "$scratch/lint.json" >"$scratch/found" || {
        echo "qmllint: its report could not be read" >&2
        return 1
    }
}

# Collapses $scratch/found into "count<TAB>file<TAB>text<TAB>flagged code" lines.
count_found() {
    cut -f1-3 "$scratch/found" | LC_ALL=C sort | uniq -c | sed -E 's/^ *([0-9]+) /\1\t/'
}

check_qmllint() {
    run_qmllint || return 1
    local total files
    total="$(wc -l <"$scratch/found")"
    files="$(cut -f1 "$scratch/found" | { grep -v '^import ' || true; } | sort -u | wc -l)"
    if [ "$update" -eq 1 ]; then
        {
            echo "# qmllint warnings accepted today: count, file, text, flagged code (tab-separated)."
            echo "# Written by: bash scripts/check-style.sh --update-baseline"
            count_found
        } >"$baseline"
        echo "qmllint: $total warnings in $files files recorded in $baseline"
        return 0
    fi
    if [ ! -f "$baseline" ]; then
        echo "qmllint: $baseline is missing; record it with --update-baseline" >&2
        return 1
    fi

    count_found >"$scratch/counts"
    # Prints the keys with more warnings now than recorded, with both counts, and writes how
    # many recorded warnings no longer occur.
    awk -F'\t' -v out="$scratch/gone" '
        FNR == NR { if ($0 !~ /^#/ && NF >= 3) base[$2 FS $3 FS $4] = $1; next }
        {
            k = $2 FS $3 FS $4; seen[k] = 1; b = (k in base) ? base[k] : 0
            if ($1 > b) print k FS $1 FS b; else gone += b - $1
        }
        END { for (k in base) if (!(k in seen)) gone += base[k]; print gone + 0 > out }
    ' "$baseline" "$scratch/counts" >"$scratch/over"
    local gone
    gone="$(cat "$scratch/gone")"

    if [ -s "$scratch/over" ]; then
        local new
        new="$(awk -F'\t' '{ n += $4 - $5 } END { print n }' "$scratch/over")"
        echo "qmllint: $new new warning$([ "$new" -eq 1 ] || echo s) (not in $baseline):"
        # Every place of an exceeded kind is listed: which of them is the new one is not known.
        awk -F'\t' '
            FNR == NR { over[$1 FS $2 FS $3] = "(" $4 " now, " $5 " in the baseline)"; next }
            ($1 FS $2 FS $3) in over {
                code = ($3 == "") ? "" : " [" $3 "]"
                print "  " $4 ": " $2 code "  " over[$1 FS $2 FS $3]
            }
        ' "$scratch/over" "$scratch/found" | sort -t: -k1,1 -k2,2n -k3,3n
        echo "qmllint: $total warnings in all; fix the new ones, or accept them with: bash scripts/check-style.sh --update-baseline"
        return 1
    fi
    local note=""
    if [ "$gone" -gt 0 ]; then
        note="; $gone recorded warnings no longer occur: refresh with --update-baseline"
    fi
    echo "qmllint: $total warnings in $files files, all in the baseline$note"
}

if [ "$update" -eq 0 ]; then
    check_format || failed=1
fi
check_qmllint || failed=1
exit "$failed"
