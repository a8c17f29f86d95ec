#!/usr/bin/env bash
# lintian, Debian's own checker, on the two packages that check-packages.sh built: no error, no
# warning but those overridden in packaging/debian/lintian-overrides/ (each with its reason), no
# override left unused or mismatched, and none of its hardening notes. Skipped (77) without lintian.
#
#   packaging/check-lintian.sh PACKAGE_DIR
set -euo pipefail
if ! command -v lintian >/dev/null; then
  echo "check-lintian: lintian is not installed (apt-get install lintian): skipped"
  exit 77
fi
shopt -s nullglob
debs=("$1"/nookery_*.deb "$1"/quillbay-server_*.deb)
[[ ${#debs[@]} -eq 2 ]] || { echo "check-lintian: expected the two packages in $1, found: ${debs[*]}" >&2; exit 1; }

# --fail-on none: a non-zero status means lintian itself failed, not that it found something.
if ! report=$(lintian --fail-on none --display-info --show-overrides --tag-display-limit 0 "${debs[@]}" 2>&1); then
  echo "$report" >&2
  echo "check-lintian: lintian failed" >&2
  exit 1
fi
echo "$report"
refused=$(grep -E '^[EW]: |^I: [^ ]+ (hardening-[a-z-]+|unused-override|mismatched-override)\b' <<<"$report" || true)
if [[ -n $refused ]]; then
  echo "check-lintian: not clean:" >&2
  echo "$refused" >&2
  exit 1
fi
echo "check-lintian: $(basename "${debs[0]}") and $(basename "${debs[1]}") are lintian clean"
