#!/bin/sh
# The C++ sources stay as the repository's .clang-format lays them out.
# Usage: format_test.sh SOURCE-DIR. Exit 77 (skipped) when clang-format is not installed.
command -v clang-format >/dev/null 2>&1 || { echo "clang-format not installed"; exit 77; }
cd "$1" || exit 1
files=$(git ls-files '*.cpp' '*.hpp' '*.h' 2>/dev/null | grep -v '^tests/golden-generators/')
[ -n "$files" ] || { echo "no git checkout to check"; exit 77; }
# shellcheck disable=SC2086
clang-format --dry-run -Werror $files
