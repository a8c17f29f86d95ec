#!/usr/bin/env bash
# quillbay-server's maintainer scripts run as dpkg runs them, with systemd's helpers, adduser and
# chown replaced by stand-ins that record their calls, and /run/systemd/system and
# /var/lib/quillbay moved into a folder of the test's own. The policy: a first installation
# neither enables nor starts the service; an upgrade restarts it if it runs and keeps it enabled
# if it was; a removal stops it; a purge forgets the unit and removes the data.
#
#   packaging/check-maintainer-scripts.sh PACKAGING_DIR
set -euo pipefail
scripts=$(cd "$1/debian" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillbay-maint.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "check-maintainer-scripts: $*" >&2; fail=1; }

mkdir -p "$work/bin"
# Each stand-in records its name and arguments. deb-systemd-helper answers debian-installed and
# was-enabled as $UNIT_KNOWN says: the unit was installed (and enabled) by an earlier version.
for tool in deb-systemd-helper deb-systemd-invoke systemctl adduser chown; do
  cat >"$work/bin/$tool" <<RECORDER
#!/bin/sh
echo "$tool \$*" >>"\$CALLS"
case "$tool \$*" in
  "deb-systemd-helper debian-installed "*|"deb-systemd-helper --quiet was-enabled "*) [ "\$UNIT_KNOWN" = yes ] ;;
esac
RECORDER
  chmod +x "$work/bin/$tool"
done
printf '#!/bin/sh\n[ "$QUILLBAY_USER" = yes ] && echo "quillbay:x:998:998::/var/lib/quillbay:/usr/sbin/nologin"\n[ "$QUILLBAY_USER" = yes ]\n' \
  >"$work/bin/getent"
chmod +x "$work/bin/getent"

# One case a line: script | its arguments | systemd runs | unit known to an earlier version |
# user exists | data folder before | calls wanted, ';'-separated, in order | calls that must not
# happen | data folder after.
cases=(
  "postinst|configure|yes|no|no|absent|adduser --system --group --quiet --home DATA --no-create-home --gecos Quillbay service quillbay;chown quillbay:quillbay DATA;deb-systemd-helper update-state quillbay-server.service;systemctl --system daemon-reload|deb-systemd-invoke;deb-systemd-helper enable|present"
  "postinst|configure 0.1.0-1|yes|yes|yes|present|deb-systemd-helper unmask quillbay-server.service;deb-systemd-helper enable quillbay-server.service;deb-systemd-helper update-state quillbay-server.service;systemctl --system daemon-reload;deb-systemd-invoke try-restart quillbay-server.service|adduser;deb-systemd-invoke start;deb-systemd-invoke restart|present"
  "postinst|configure 0.1.0-1|no|yes|yes|present|deb-systemd-helper update-state quillbay-server.service|systemctl;deb-systemd-invoke|present"
  "postinst|abort-upgrade 0.1.0-2|yes|yes|yes|present|systemctl --system daemon-reload;deb-systemd-invoke try-restart quillbay-server.service|adduser;chown|present"
  "prerm|remove|yes|yes|yes|present|deb-systemd-invoke stop quillbay-server.service|systemctl|present"
  "prerm|upgrade 0.1.0-2|yes|yes|yes|present||deb-systemd-invoke;systemctl|present"
  "prerm|remove|no|yes|yes|present||deb-systemd-invoke;systemctl|present"
  "postrm|remove|yes|yes|yes|present|systemctl --system daemon-reload|deb-systemd-helper purge|present"
  "postrm|purge|no|yes|yes|present|deb-systemd-helper purge quillbay-server.service|deb-systemd-invoke;systemctl|absent"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r script arguments systemd known user before wanted unwanted after <<<"$entry"
  label="$script $arguments, systemd running: $systemd"
  root="$work/case"
  rm -rf "$root"
  mkdir -p "$root/var/lib"
  [[ $systemd == yes ]] && mkdir -p "$root/run/systemd/system"
  [[ $before == present ]] && mkdir -p "$root/var/lib/quillbay"
  sed -e "s|/run/systemd/system|$root/run/systemd/system|g" -e "s|/var/lib/quillbay|$root/var/lib/quillbay|g" \
    -e "s|/usr/bin/deb-systemd-helper|$work/bin/deb-systemd-helper|g" "$scripts/$script" >"$root/$script"
  : >"$root/calls"
  status=0
  # shellcheck disable=SC2086
  env -u DPKG_ROOT PATH="$work/bin:$PATH" CALLS="$root/calls" UNIT_KNOWN="$known" QUILLBAY_USER="$user" \
    sh -e "$root/$script" $arguments >"$root/out" 2>&1 || status=$?
  [[ $status -eq 0 ]] || { problem "$label: status $status: $(cat "$root/out")"; continue; }
  calls=$(sed "s|$root/var/lib/quillbay|DATA|g" "$root/calls")
  # The wanted calls appear in this order.
  rest=$calls
  IFS=';' read -r -a want <<<"$wanted"
  for call in "${want[@]}"; do
    [[ -z $call ]] && continue
    if ! grep -qxF -- "$call" <<<"$rest"; then
      problem "$label: no '$call' (in this order) among: $(tr '\n' ';' <<<"$calls")"
      break
    fi
    rest=$(sed -n "/^$(sed 's/[][\/.*^$]/\\&/g' <<<"$call")\$/,\$p" <<<"$rest" | sed 1d)
  done
  IFS=';' read -r -a forbid <<<"$unwanted"
  for call in "${forbid[@]}"; do
    [[ -z $call ]] && continue
    if grep -q -- "^$call" <<<"$calls"; then problem "$label: called '$(grep -- "^$call" <<<"$calls" | head -1)'"; fi
  done
  case $after in
    present) [[ -d $root/var/lib/quillbay ]] || problem "$label: the data folder is gone" ;;
    absent) [[ ! -d $root/var/lib/quillbay ]] || problem "$label: the data folder stays" ;;
  esac
done
[[ $fail -eq 0 ]] && echo "check-maintainer-scripts: install, upgrade, removal and purge follow the service's policy"
exit $fail
