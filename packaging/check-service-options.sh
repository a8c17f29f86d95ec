#!/usr/bin/env bash
# The service's options file as its systemd unit reads it (EnvironmentFile=, then $QUILLBAY_OPTIONS
# last in ExecStart=, expanded as systemd does by unit-command.sh): the file ships with every
# option commented, each of its suggestions is accepted by quillbay-server's option parser, and
# options set there reach the running service ahead of the unit's own.
#
#   packaging/check-service-options.sh PACKAGING_DIR QUILLBAY_SERVER SAMPLE_PACKS
set -euo pipefail
packaging=$(cd "$1" && pwd)
server=$2
packs=$3
unit="$packaging/quillbay-server.service"
shipped="$packaging/quillbay-server.default"
fail=0
problem() { echo "check-service-options: $*" >&2; fail=1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quillbay-options.XXXXXX")
service_pid=""
cleanup() {
  [[ -n $service_pid ]] && kill -KILL "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The unit reads the file the package installs as a conffile.
environment_file=$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$unit")
[[ $environment_file == /etc/default/quillbay-server ]] || problem "the unit reads $environment_file"
grep -qx "$environment_file" "$packaging/debian/conffiles" || problem "$environment_file is not a conffile"

# The command the unit runs with an options file: the built binary in place of the installed one.
command_for() { bash "$packaging/unit-command.sh" "$unit" "$1" | sed "1s|^/usr/bin/quillbay-server\$|$server|"; }

# As shipped, it sets nothing: the unit's own command alone.
mapfile -t shipped_command < <(command_for "$shipped")
printf 'QUILLBAY_OPTIONS=\n' >"$work/empty"
mapfile -t bare_command < <(command_for "$work/empty")
[[ ${shipped_command[*]} == "${bare_command[*]}" ]] ||
  problem "the shipped options file sets options: ${shipped_command[*]:${#bare_command[@]}}"

# Each suggestion, uncommented, is accepted; a wrong one is refused (status 2), so the check can fail.
cases=()
while IFS= read -r line; do cases+=("0|${line#\#}"); done < <(grep '^#QUILLBAY_OPTIONS=' "$shipped")
while IFS= read -r line; do cases+=("0|QUILLBAY_OPTIONS=\"$line\""); done < <(sed -n 's/^#   \(--.*\)$/\1/p' "$shipped")
[[ ${#cases[@]} -gt 1 ]] || problem "the shipped options file suggests no options"
cases+=('2|QUILLBAY_OPTIONS="--trusted-proxys 127.0.0.1"' '2|QUILLBAY_OPTIONS="--port 70000"')
for entry in "${cases[@]}"; do
  expected=${entry%%|*}
  printf '%s\n' "${entry#*|}" >"$work/case"
  mapfile -t command < <(command_for "$work/case")
  status=0
  "${command[@]}" --help >"$work/out" 2>&1 || status=$?
  [[ $status -eq $expected ]] || problem "${entry#*|}: status $status, not $expected: $(head -1 "$work/out")"
done

# Set in the file, the port, data folder and packs win over the unit's: the service listens on a
# free port, keeps its database in the folder given, and stops cleanly on SIGTERM.
printf 'QUILLBAY_OPTIONS="--port 0 --data %s --packs %s"\n' "$work/data" "$packs" >"$work/run"
mapfile -t command < <(command_for "$work/run")
wanted=(--port 0 --data "$work/data" --packs "$packs")
url=""
if [[ "${command[*]: -${#wanted[@]}}" != "${wanted[*]}" ]]; then
  # Run as it is, it would take the unit's port and /var/lib/quillbay.
  problem "the file's options do not come last in the unit's command: ${command[*]}"
else
  "${command[@]}" >"$work/stdout" 2>"$work/stderr" &
  service_pid=$!
fi
for _ in $(seq 1 200); do
  [[ -n $service_pid ]] || break
  url=$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$work/stdout")
  [[ -n $url ]] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $service_pid ]]; then
  :
elif [[ -z $url ]]; then
  problem "the service did not start with the file's options: $(cat "$work/stderr")"
else
  [[ $url != *:8787/* ]] || problem "the file's --port 0 lost to the unit's 8787: $url"
  [[ -f $work/data/quillbay.sqlite3 ]] || problem "the file's --data lost to the unit's: no database in $work/data"
  health=$(curl -s --max-time 10 "$url/health" || true)
  [[ $health == *'"ok":true'* ]] || problem "GET $url/health answered: $health"
  kill -TERM "$service_pid"
  status=0
  wait "$service_pid" || status=$?
  service_pid=""
  [[ $status -eq 0 ]] || problem "the service ended with status $status on SIGTERM"
fi
[[ $fail -eq 0 ]] && echo "check-service-options: the unit passes the options file's settings to quillbay-server"
exit $fail
