#!/bin/sh
# Starts the application for WebKitWebDriver and records how it ended, since
# the process is the driver's child and its exit status is otherwise lost.
#   KAVRA_E2E_APP  the application binary
#   KAVRA_E2E_LOG  a file that gets "start <pid>" and "exit <pid> <status>" lines
#   KAVRA_E2E_ENV  shell lines run first, to change the application's surroundings
[ -n "$KAVRA_E2E_ENV" ] && [ -f "$KAVRA_E2E_ENV" ] && . "$KAVRA_E2E_ENV"
"$KAVRA_E2E_APP" "$@" &
child=$!
[ -n "$KAVRA_E2E_LOG" ] && echo "start $child" >> "$KAVRA_E2E_LOG"
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
[ -n "$KAVRA_E2E_LOG" ] && echo "exit $child $status" >> "$KAVRA_E2E_LOG"
exit "$status"
