#!/usr/bin/env bash
# Starts or stops a local CUPS server with a PDF printer ("VarnelPDF", Debian's cups-pdf) for the
# printing tests. `start` leaves a server that is already running alone (and `stop` then leaves it
# running too); it only adds the printer. Safe to run again. Without cups installed it says so and
# succeeds: the printing test is then skipped, or fails under CI=true.
#   bash scripts/cups-server.sh start|stop
set -uo pipefail

PRINTER=VarnelPDF
PIDFILE=${TMPDIR:-/tmp}/varnel-test-cupsd.pid
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

running() { lpstat -r 2>/dev/null | grep -q "is running"; }

start() {
  if ! command -v cupsd >/dev/null 2>&1 || [ ! -f "$PPD" ]; then
    echo "cups or cups-pdf is not installed: the printing test will be skipped (or fail under CI=true)"
    return 0
  fi
  if ! running; then
    mkdir -p /run/cups /var/spool/cups-pdf/ANONYMOUS 2>/dev/null || true
    setsid cupsd -f >/dev/null 2>&1 &
    echo $! >"$PIDFILE"
    for _ in $(seq 1 50); do
      running && break
      sleep 0.2
    done
    if ! running; then
      echo "the CUPS server did not start: the printing test will be skipped (or fail under CI=true)"
      rm -f "$PIDFILE"
      return 0
    fi
  fi
  if ! lpstat -p "$PRINTER" >/dev/null 2>&1; then
    lpadmin -p "$PRINTER" -E -v cups-pdf:/ -P "$PPD" || { echo "could not add the printer $PRINTER"; return 0; }
  fi
  cupsenable "$PRINTER" 2>/dev/null || true
  cupsaccept "$PRINTER" 2>/dev/null || true
  echo "CUPS server ready with the printer $PRINTER"
}

stop() {
  # Only a server this script started is stopped.
  if [ -f "$PIDFILE" ]; then
    pid=$(cat "$PIDFILE")
    rm -f "$PIDFILE"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 25); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
      done
    fi
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
