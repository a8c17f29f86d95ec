#!/usr/bin/env bash
# The nginx example's locations and error pages (server/deploy/quillbay-locations.conf), included
# unchanged in a site of the test's own with a self-signed certificate, in front of a real
# quillbay-server started by its unit's command with the options file's --trusted-proxy
# suggestion. nginx -t accepts it and the example site around it; real requests through it get
# the service's answers, the proxy's refusals as JSON with their own status, a sign-in allowance
# per player rather than one for all, and a JSON 503 before the game's 30 s deadline when the
# instance is frozen. Skipped (77) without nginx.
#
#   packaging/check-nginx-example.sh SOURCE_DIR QUILLBAY_SERVER
set -euo pipefail
source_dir=$(cd "$1" && pwd)
server=$2
nginx=$(command -v nginx || echo /usr/sbin/nginx)
if [[ ! -x $nginx ]]; then
  echo "check-nginx-example: nginx is not installed: skipped"
  exit 77
fi
locations="$source_dir/server/deploy/quillbay-locations.conf"
packaging="$source_dir/packaging"
work=$(mktemp -d "${TMPDIR:-/tmp}/quillbay-nginx.XXXXXX")
service_pid=""
nginx_pid=""
cleanup() {
  [[ -n $service_pid ]] && { kill -CONT "$service_pid"; kill -KILL "$service_pid"; } 2>/dev/null || true
  [[ -n $nginx_pid ]] && kill -TERM "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
problem() { echo "check-nginx-example: $*" >&2; fail=1; }

# The service as its unit starts it, with the options file's proxy line and this test's port,
# folder and a small sign-in allowance.
proxy_line=$(sed -n 's/^#QUILLBAY_OPTIONS="\(.*--trusted-proxy.*\)"$/\1/p' "$packaging/quillbay-server.default")
[[ -n $proxy_line ]] || { echo "check-nginx-example: the options file suggests no --trusted-proxy" >&2; exit 1; }
printf 'QUILLBAY_OPTIONS="%s --port 0 --data %s --packs %s --signin-limit 2"\n' \
  "$proxy_line" "$work/data" "$source_dir/server/sample_packs" >"$work/options"
mapfile -t command < <(bash "$packaging/unit-command.sh" "$packaging/quillbay-server.service" "$work/options" |
  sed "1s|^/usr/bin/quillbay-server\$|$server|")
"${command[@]}" >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
service_port=""
for _ in $(seq 1 200); do
  service_port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/service.out")
  [[ -n $service_port ]] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.05
done
[[ -n $service_port ]] || { echo "check-nginx-example: the service did not start: $(cat "$work/service.err")" >&2; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1
site() {
  cat <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
$([[ $(id -u) -eq 0 ]] && echo "user root root;")
events { worker_connections 64; }
http {
    access_log $work/access.log;
    client_body_temp_path $work/client_body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    upstream quillbay {
        server 127.0.0.1:$service_port;
        keepalive 4;
    }
    server {
        listen 127.0.0.1:$1 ssl;
        ssl_certificate $work/cert.pem;
        ssl_certificate_key $work/key.pem;
        include $locations;
    }
}
CONF
}
site 1 >"$work/nginx.conf"
if ! "$nginx" -t -q -p "$work" -e "$work/error.log" -c "$work/nginx.conf" 2>"$work/test.err"; then
  echo "check-nginx-example: nginx -t refuses the example: $(cat "$work/test.err")" >&2
  exit 1
fi
# The example site whole, as /etc/nginx would hold it, with this test's certificate in place of its
# own: nginx -t accepts its upstream block and its include too.
mkdir -p "$work/etc/snippets"
cp "$locations" "$work/etc/snippets/"
sed -e "s|/etc/ssl/quillbay/fullchain.pem|$work/cert.pem|" -e "s|/etc/ssl/quillbay/privkey.pem|$work/key.pem|" \
  "$source_dir/server/deploy/nginx.conf" >"$work/etc/site.conf"
printf 'pid %s/example.pid;\nevents {}\nhttp {\n    include %s/etc/site.conf;\n}\n' "$work" "$work" >"$work/etc/nginx.conf"
if ! "$nginx" -t -q -p "$work/etc" -e "$work/error.log" -c "$work/etc/nginx.conf" 2>"$work/test.err"; then
  echo "check-nginx-example: nginx -t refuses the example site: $(cat "$work/test.err")" >&2
  exit 1
fi

# A free port: nginx cannot pick one, so try a few.
port=""
for _ in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 40000))
  site "$candidate" >"$work/nginx.conf"
  : >"$work/error.log"
  "$nginx" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 1 100); do
    if [[ -s $work/nginx.pid ]] && curl -s -o /dev/null --cacert "$work/cert.pem" "https://127.0.0.1:$candidate/"; then
      port=$candidate
      break 2
    fi
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -TERM "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
  grep -q 'Address already in use' "$work/error.log" || break
done
[[ -n $port ]] || { echo "check-nginx-example: nginx did not start: $(cat "$work/error.log")" >&2; exit 1; }
base="https://127.0.0.1:$port/quillbay/api/v1"

# One request: prints the status and the body on one line.
request() { rm -f "$work/body"; curl -s --cacert "$work/cert.pem" --max-time 29 -o "$work/body" -w '%{http_code} ' "$@" || true; cat "$work/body" 2>/dev/null; }
expect() {
  local label=$1 status=$2 body=$3 answer
  shift 3
  answer=$(request "$@")
  [[ ${answer%% *} == "$status" ]] || problem "$label: status ${answer%% *}, not $status: ${answer#* }"
  # shellcheck disable=SC2053 # the wanted body is a pattern
  [[ ${answer#* } == $body ]] || problem "$label: body ${answer#* }"
}
big=$(head -c 40000 /dev/zero | tr '\0' a)
register() { printf '{"email":"%s@example.org","password":"correct horse %s"}' "$1" "$1"; }
json=(-H 'Content-Type: application/json')

expect "the service's health" 200 '{"ok":true,"service":*' "$base/health"
expect "a 40 KB header" 431 '{"ok":false,"error":"Request headers too large."}' -H "X-Big: $big" "$base/health"
expect "outside the API" 404 '{"ok":false,"error":"Not found."}' "https://127.0.0.1:$port/elsewhere"
# Two sign-ins a minute for each address: each player has two, whoever else signs in.
expect "player 2's first registration" 200 '{"ok":true,*' --interface 127.0.0.2 "${json[@]}" -d "$(register p2a)" "$base/auth/register"
expect "player 2's second registration" 200 '{"ok":true,*' --interface 127.0.0.2 "${json[@]}" -d "$(register p2b)" "$base/auth/register"
expect "player 3's registration" 200 '{"ok":true,*' --interface 127.0.0.3 "${json[@]}" -d "$(register p3)" "$base/auth/register"
expect "player 4's registration" 200 '{"ok":true,*' --interface 127.0.0.4 "${json[@]}" -d "$(register p4)" "$base/auth/register"
expect "player 2's third, with an X-Forwarded-For of its own" 429 '{"ok":false,*' --interface 127.0.0.2 \
  -H 'X-Forwarded-For: 203.0.113.7' "${json[@]}" -d "$(register p2c)" "$base/auth/register"
# A frozen instance: the proxy gives up on it in time.
kill -STOP "$service_pid"
expect "a frozen instance" 503 '{"ok":false,"error":"The server is busy. Try again."}' "$base/health"
kill -CONT "$service_pid"

[[ $fail -eq 0 ]] && echo "check-nginx-example: the example's locations serve the service through nginx"
exit $fail
