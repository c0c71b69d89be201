#!/bin/sh
# A private print queue for the tests: its own cupsd with its own folder,
# socket and port (chosen free at run time, on 127.0.0.1 only), and one
# virtual PDF printer "KorvaPDF" whose output lands in DIR/out.
#
#   queue.sh up DIR     start it (a queue left running in DIR is stopped first)
#   queue.sh down DIR   stop it
#
# The PDF printer's backend reads its settings from /etc/cups only, so the
# daemon runs in a mount namespace of its own in which DIR/etc stands in for
# /etc/cups: the machine's own printing set-up is never read nor written, and
# other runs (other build folders) have their own daemon. Needs root, as the
# daemon and the mount do; the tests' programs then reach it through
# CUPS_SERVER=DIR/cups.sock.
set -eu

cmd=${1:?usage: queue.sh up|down DIR}
dir=${2:?usage: queue.sh up|down DIR}

stop() {
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid"
            i=0
            while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
            kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
        fi
        rm -f "$dir/cupsd.pid"
    fi
}

case "$cmd" in
down)
    stop
    echo "print queue in $dir stopped"
    exit 0
    ;;
up) ;;
*)
    echo "usage: queue.sh up|down DIR" >&2
    exit 2
    ;;
esac

if [ "$(id -u)" -ne 0 ]; then
    echo "queue.sh: the private print queue needs root (its daemon and its mount namespace)" >&2
    exit 1
fi
for tool in cupsd lpadmin unshare python3; do
    command -v "$tool" >/dev/null || { echo "queue.sh: $tool is missing (Debian cups, util-linux, python3)" >&2; exit 1; }
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -x /usr/lib/cups/backend/cups-pdf ] && [ -f "$ppd" ] || { echo "queue.sh: the PDF printer is missing (Debian printer-driver-cups-pdf)" >&2; exit 1; }

stop
dir=$(realpath -m "$dir")
rm -rf "$dir"
mkdir -p "$dir/etc/ppd" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" "$dir/pdf-spool" "$dir/tmp"
# The filters run as lp: they pass through every folder and write their temporaries.
chmod 755 "$dir" "$dir/etc" "$dir/out"
chmod 1777 "$dir/tmp"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
Listen 127.0.0.1:$port
LogLevel info
Browsing Off
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
FileDevice No
CONF
cat >"$dir/etc/cups-pdf.conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdf-spool
Log $dir/log
LogType 3
Grp root
Label 0
CONF
chmod 644 "$dir/etc/"*.conf
echo "$port" >"$dir/port"

setsid unshare --mount --propagation private \
    sh -c 'mount --bind "$1/etc" /etc/cups && exec cupsd -f -c "$1/etc/cupsd.conf" -s "$1/etc/cups-files.conf"' \
    queue "$dir" >"$dir/log/cupsd.out" 2>&1 </dev/null &
echo $! >"$dir/cupsd.pid"

i=0
until [ -S "$dir/cups.sock" ] && lpstat -h "$dir/cups.sock" -r >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
        echo "queue.sh: cupsd did not start:" >&2
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
        stop
        exit 1
    fi
    sleep 0.1
done
# The PDF printer takes PostScript: made by pdftocairo, the pages keep their
# texts readable (the default converter loses the fonts' character maps).
lpadmin -h "$dir/cups.sock" -p KorvaPDF -E -v cups-pdf:/ -P "$ppd" -o pdftops-renderer-default=pdftocairo 2>/dev/null
lpadmin -h "$dir/cups.sock" -d KorvaPDF
echo "print queue KorvaPDF in $dir (socket $dir/cups.sock, port $port)"
