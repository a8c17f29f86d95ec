#!/usr/bin/env bash
# The manual pages as built: each renders with groff without a warning and with man -l, its
# compressed copy is the same page, and quillbay-server.8 describes every option that
# `quillbay-server --help` lists, so the page cannot fall behind the program.
#
#   packaging/check-manual-pages.sh MAN_BUILD_DIR [QUILLBAY_SERVER]   (without it: nookery.6 alone)
set -euo pipefail
server=${2:-}
pages=("$1/nookery.6")
[[ -n $server ]] && pages+=("$1/quillbay-server.8")
fail=0
problem() { echo "check-manual-pages: $*" >&2; fail=1; }

for page in "${pages[@]}"; do
  name=$(basename "$page")
  [[ -s $page ]] || { problem "$name was not built"; continue; }
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null || echo "groff failed")
  [[ -z $warnings ]] || problem "$name: $warnings"
  rendered=$(MANWIDTH=80 man -l "$page" 2>&1) || problem "man -l $name failed: $rendered"
  for section in NAME SYNOPSIS DESCRIPTION FILES "SEE ALSO"; do
    grep -q "^$section\$" <<<"$rendered" || problem "$name has no $section section"
  done
  cmp -s <(gzip -dc "$page.gz") "$page" || problem "$name.gz is not $name"
done

if [[ -z $server ]]; then
  [[ $fail -eq 0 ]] && echo "check-manual-pages: nookery.6 renders"
  exit $fail
fi

# An option is described when it opens a term of the OPTIONS section: in scdoc's roff, the line
# before an indented block.
terms=$(awk '/^\.SH / { in_options = ($2 == "OPTIONS") } in_options && /^\.RS/ { print previous } { previous = $0 }' \
  "$1/quillbay-server.8")
[[ -n $terms ]] || problem "quillbay-server.8 has no OPTIONS terms"
help=$("$server" --help)
options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
[[ -n $options ]] || problem "quillbay-server --help lists no option"
for option in $options; do
  grep -qF -- "\\fB$option\\fR" <<<"$terms" || problem "quillbay-server.8 does not describe $option, which --help lists"
done
[[ $fail -eq 0 ]] && echo "check-manual-pages: both pages render; quillbay-server.8 describes all $(wc -w <<<"$options") options of --help"
exit $fail
