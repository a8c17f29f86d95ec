#!/usr/bin/env bash
# Every C++ file of the tree is as clang-format 14 writes it under .clang-format.
# Skipped (77) where that version is missing: another version formats some lines otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    tool=$candidate
    break
  fi
done
if [[ -z "$tool" ]]; then
  echo "format_check: clang-format 14 not found; skipped"
  exit 77
fi
if [[ -d .git ]] && command -v git >/dev/null; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# Files a rebase left deleted but still listed are not ours to check.
present=()
for file in "${files[@]}"; do [[ -f "$file" ]] && present+=("$file"); done
if ! "$tool" --dry-run --Werror "${present[@]}"; then
  echo "format_check: run '$tool -i' on the files above (or: git ls-files '*.cpp' '*.h' | xargs $tool -i)"
  exit 1
fi
echo "format_check: ${#present[@]} files as .clang-format writes them"
