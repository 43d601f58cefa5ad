#!/bin/sh
# Serving a compiled site: the viewer against nginx on loopback, and the
# viewer's start-up.
#
#  1. Requests per second, measured with wrk, for a 10 KB HTML page, a
#     200 KB image and an 8 MB text file (unpacked as it is sent when the
#     client takes no gzip), each with and without "Accept-Encoding: gzip",
#     and for a 64 KB byte range from the middle of the large file: the viewer
#     serving them from its archive (with the run's cookie, taken from the
#     start URL's token) and nginx serving the same files from a folder, set
#     up as Debian's nginx.conf sets up a site (a worker a core, sendfile on,
#     gzip on for HTML) and run as an unprivileged foreground process on a
#     port of its own. Prints both figures and the ratio viewer / nginx.
#  2. The time from starting the viewer of the Python 3.11 documentation site
#     (Debian package python3-doc, about 1 065 files) to the first byte of
#     its start page: start it with --no-browser, read the start URL, take
#     the cookie, ask for /site/index.html. Median and best of REPEAT runs.
#
#   bench/viewer_bench.sh
#   REPEAT=11 DURATION=10 CONNECTIONS=32 bench/viewer_bench.sh
#   BUILD_DIR=/tmp/my-build bench/viewer_bench.sh
#
# Installs wrk, nginx-light and python3-doc when missing (as root or through
# sudo) and builds quorvex-viewer and make_test_site in BUILD_DIR (build/ by
# default; RelWithDebInfo when new). Everything else goes to TMPDIR.
set -eu

REPEAT=${REPEAT:-7}
DURATION=${DURATION:-5}
CONNECTIONS=${CONNECTIONS:-16}
DOCS=/usr/share/doc/python3-doc/html

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}

bench_name=viewer_bench
. "$source_dir/bench/common.sh"

# --- The tools ----------------------------------------------------------------

# Another nginx package provides the program just as well.
if command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ]; then
  install_packages wrk curl python3-doc
else
  install_packages wrk curl nginx-light python3-doc
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for tool in wrk curl python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing"
done
[ -d "$DOCS" ] || fail "$DOCS is missing although python3-doc is installed"

# --- The programs -------------------------------------------------------------

build_targets quorvex-viewer make_test_site
viewer="$build_dir/bin/quorvex-viewer"
make_test_site="$build_dir/tests/viewer/make_test_site"

# --- The work area --------------------------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/viewer_bench.XXXXXX")
# nginx runs as nobody when this script runs as root: it must read the site.
chmod 755 "$work"
viewer_pid=""
nginx_pid=""
cleanup() {
  [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
  [ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The served files: page.html, about 10 KB of ordinary text markup, and
# picture.png, 200 KB of noise that no compressor shrinks.
site="$work/site"
mkdir -p "$site"
python3 - "$site" <<'EOF'
import random, struct, sys, zlib

site = sys.argv[1]
words = ("harbour light keeper tide chart reef north south pier lamp oil stairs "
         "cable east west boat rope anchor wave sand stone").split()
rng = random.Random(7)
page = ['<!DOCTYPE html>\n<html lang="en">\n<head><meta charset="utf-8">'
        '<title>Harbour notes</title></head>\n<body>\n<h1>Harbour notes</h1>\n']
size = sum(map(len, page))
while size < 10 * 1024 - 100:
    line = "<p>" + " ".join(rng.choice(words) for _ in range(14)) + ".</p>\n"
    page.append(line)
    size += len(line)
page.append('<p><img src="picture.png" alt="Noise"></p>\n</body>\n</html>\n')
with open(f"{site}/page.html", "w") as out:
    out.write("".join(page))

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

width, height = 256, 260  # 3 bytes a pixel: about 200 KB of pixels
rows = b"".join(b"\0" + rng.randbytes(3 * width) for _ in range(height))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open(f"{site}/picture.png", "wb") as out:
    out.write(png)

# large.txt: 8 MB of log lines, well over the size the viewer keeps unpacked.
with open(f"{site}/large.txt", "w") as out:
    written = 0
    while written < 8 << 20:
        line = f"{written:010d} " + " ".join(rng.choice(words) for _ in range(10)) + "\n"
        out.write(line)
        written += len(line)
EOF
cp "$site/page.html" "$site/index.html"

"$make_test_site" --viewer "$viewer" --site "$site" --out "$work/site-viewer" \
  --webprefs ID=1 --webprefs "Title=Harbour notes" --webprefs StartPage=page.html
docs_site=$(readlink -f "$DOCS")
"$make_test_site" --viewer "$viewer" --site "$docs_site" --out "$work/docs-viewer" \
  --webprefs ID=2 --webprefs "Title=Python documentation" --webprefs StartPage=index.html

# A free TCP port on loopback.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# --- The viewer -------------------------------------------------------------------

mkdir -p "$work/state"
XDG_STATE_HOME="$work/state" "$work/site-viewer" --no-browser >"$work/viewer.out" 2>"$work/viewer.err" &
viewer_pid=$!
tries=0
while ! grep -q . "$work/viewer.out"; do
  kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended: $(cat "$work/viewer.err")"
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || fail "the viewer printed no start URL"
  sleep 0.05
done
start_url=$(head -n 1 "$work/viewer.out")
viewer_origin=${start_url%%/\?token=*}
cookie=$(curl -s -o /dev/null -D - "$start_url" | tr -d '\r' |
  sed -n 's/^[Ss]et-[Cc]ookie: *\([^;]*\).*/\1/p' | head -n 1)
[ -n "$cookie" ] || fail "the start URL set no cookie"

# --- nginx ------------------------------------------------------------------------

nginx_port=$(free_port)
nginx_origin="http://127.0.0.1:$nginx_port"
mkdir -p "$work/nginx"
mime_types=/etc/nginx/mime.types
[ -f "$mime_types" ] || fail "$mime_types is missing"
cat >"$work/nginx/nginx.conf" <<EOF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events {
  worker_connections 1024;
}
http {
  include $mime_types;
  default_type application/octet-stream;
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  gzip on;
  client_body_temp_path $work/nginx/client_body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $site;
  }
}
EOF
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody "$work/nginx"
  drop_root="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
else
  drop_root=""
fi
$drop_root "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" \
  2>>"$work/nginx/stderr" &
nginx_pid=$!
tries=0
until curl -s -o /dev/null "$nginx_origin/page.html"; do
  kill -0 "$nginx_pid" 2>/dev/null || fail "nginx ended: $(cat "$work/nginx/stderr" "$work/nginx/error.log" 2>/dev/null)"
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || fail "nginx does not answer on port $nginx_port"
  sleep 0.05
done

# --- Requests per second ----------------------------------------------------------

# Checks that URL $1 answers status $2 with the bytes of file $3 and prints
# the Content-Encoding it used; further arguments are curl header options.
check_served() {
  url=$1 expected=$2 file=$3
  shift 3
  curl -s -o "$work/body" -D "$work/headers" "$@" "$url"
  status=$(sed -n '1s/^HTTP\/[0-9.]* \([0-9]*\).*/\1/p' "$work/headers")
  [ "$status" = "$expected" ] || fail "$url answered $status, not $expected"
  encoding=$(tr -d '\r' <"$work/headers" | sed -n 's/^[Cc]ontent-[Ee]ncoding: *//p')
  if [ "$encoding" = gzip ]; then
    python3 -c 'import gzip, sys; sys.stdout.buffer.write(gzip.decompress(open(sys.argv[1], "rb").read()))' \
      "$work/body" >"$work/plain"
  else
    cp "$work/body" "$work/plain"
  fi
  cmp -s "$work/plain" "$file" || fail "$url did not serve the bytes of $file"
  echo "${encoding:-none}"
}

# Requests per second of wrk on URL $1; further arguments are wrk options.
requests_per_second() {
  url=$1
  shift
  wrk -t 1 -c "$CONNECTIONS" -d "${DURATION}s" "$@" "$url" >"$work/wrk.out" 2>&1 ||
    fail "wrk failed on $url: $(cat "$work/wrk.out")"
  if grep -q "Non-2xx" "$work/wrk.out"; then
    fail "$url answered errors under load: $(cat "$work/wrk.out")"
  fi
  # Connections the server closed or reset; they cost it requests.
  if grep -q "Socket errors" "$work/wrk.out"; then
    echo "$url $*: $(grep "Socket errors" "$work/wrk.out" | sed 's/^ *//')" >>"$work/notes"
  fi
  sed -n 's/^Requests\/sec: *//p' "$work/wrk.out"
}

rows=""
for file in page.html picture.png large.txt; do
  for accept in none gzip; do
    if [ "$accept" = gzip ]; then
      set -- -H "Accept-Encoding: gzip"
    else
      set --
    fi
    viewer_encoding=$(check_served "$viewer_origin/site/$file" 200 "$site/$file" -H "Cookie: $cookie" "$@")
    nginx_encoding=$(check_served "$nginx_origin/$file" 200 "$site/$file" "$@")
    viewer_rps=$(requests_per_second "$viewer_origin/site/$file" -H "Cookie: $cookie" "$@")
    nginx_rps=$(requests_per_second "$nginx_origin/$file" "$@")
    rows="$rows$file $accept $viewer_encoding $viewer_rps $nginx_encoding $nginx_rps
"
  done
done

# 64 KB from the middle of the large file, as a player seeking in a video asks.
dd if="$site/large.txt" of="$work/part" bs=65536 skip=64 count=1 2>/dev/null
set -- -H "Range: bytes=4194304-4259839"
viewer_encoding=$(check_served "$viewer_origin/site/large.txt" 206 "$work/part" -H "Cookie: $cookie" "$@")
nginx_encoding=$(check_served "$nginx_origin/large.txt" 206 "$work/part" "$@")
viewer_rps=$(requests_per_second "$viewer_origin/site/large.txt" -H "Cookie: $cookie" "$@")
nginx_rps=$(requests_per_second "$nginx_origin/large.txt" "$@")
rows="${rows}large.txt range $viewer_encoding $viewer_rps $nginx_encoding $nginx_rps
"

kill "$viewer_pid"
wait "$viewer_pid" || fail "the viewer did not end cleanly on SIGTERM"
viewer_pid=""
kill "$nginx_pid"
wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""

# --- Start-up to the first byte -----------------------------------------------

startup=$(python3 - "$work/docs-viewer" "$REPEAT" "$work/state" <<'EOF'
import http.client, os, statistics, subprocess, sys, time, urllib.parse

program, runs, state = sys.argv[1], int(sys.argv[2]), sys.argv[3]
env = dict(os.environ, XDG_STATE_HOME=state)
times = []
for _ in range(runs):
    started = time.perf_counter()
    viewer = subprocess.Popen([program, "--no-browser"], stdout=subprocess.PIPE, env=env)
    try:
        url = urllib.parse.urlsplit(viewer.stdout.readline().decode().strip())
        connection = http.client.HTTPConnection(url.hostname, url.port)
        connection.request("GET", f"{url.path}?{url.query}")
        response = connection.getresponse()
        cookie = (response.getheader("Set-Cookie") or "").split(";")[0]
        response.read()
        connection.request("GET", "/site/index.html", headers={"Cookie": cookie})
        response = connection.getresponse()  # returns once the status line is in
        first_byte = time.perf_counter()
        response.read()
        if response.status != 200:
            sys.exit(f"the start page answered {response.status}")
        times.append(first_byte - started)
    finally:
        viewer.terminate()
        viewer.wait()
print(f"{statistics.median(times) * 1000:.1f} {min(times) * 1000:.1f}")
EOF
) || fail "the start-up runs failed"

# --- The table -------------------------------------------------------------------

echo "wrk: 1 thread, $CONNECTIONS connections, ${DURATION}s a run; nginx: a worker a core, sendfile, gzip on"
printf '%-12s %-8s %12s %12s %12s %12s %8s\n' file accept "viewer enc" "viewer req/s" \
  "nginx enc" "nginx req/s" "v / n"
printf '%s' "$rows" | while read -r file accept viewer_encoding viewer_rps nginx_encoding nginx_rps; do
  printf '%-12s %-8s %12s %12s %12s %12s %8s\n' "$file" "$accept" "$viewer_encoding" "$viewer_rps" \
    "$nginx_encoding" "$nginx_rps" "$(awk -v v="$viewer_rps" -v n="$nginx_rps" 'BEGIN { printf "%.2f", v / n }')"
done
[ ! -f "$work/notes" ] || cat "$work/notes"
echo
echo "start-up to the first byte of the start page, $docs_site" \
  "($(find -L "$docs_site" -type f | wc -l | tr -d ' ') files, $(wc -c <"$work/docs-viewer" | tr -d ' ') bytes" \
  "compiled), $REPEAT runs:"
echo "  median ${startup% *} ms, best ${startup#* } ms"
