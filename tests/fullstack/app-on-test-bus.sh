#!/bin/sh
# WebKitWebDriver starts this in place of the app: the app then runs as a user with a fresh home
# (nothing on disk is carried from one run to the next) on the test's D-Bus session, the one that
# holds the test's keyring, instead of the driver's private bus. So the only thing one run can pass
# to the next is what it stored in the Secret Service.
# Environment: QUARROW_FULLSTACK_APP (the executable), QUARROW_FULLSTACK_BUS (the bus address),
# QUARROW_FULLSTACK_HOMES (the folder that receives the homes; the test removes it). With
# QUARROW_FULLSTACK_KEEP_HOME=1 every run takes the same home in that folder, as a user's next start does.
# With QUARROW_FULLSTACK_OPEN_AS_DEMO (demo/open-app.sh), the app is opened as the demo opens it
# instead: without the test's bus, so with a keyring of its own, until its last window closes.
# The app's exit status is written to $QUARROW_FULLSTACK_HOMES/exit-status when it ends.
set -eu
if [ "${QUARROW_FULLSTACK_KEEP_HOME:-}" = 1 ]; then
  home=$QUARROW_FULLSTACK_HOMES/home
  mkdir -p "$home"
else
  home=$(mktemp -d "$QUARROW_FULLSTACK_HOMES/home.XXXXXX")
fi
if [ -n "${QUARROW_FULLSTACK_OPEN_AS_DEMO:-}" ]; then
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    env -u DBUS_SESSION_BUS_ADDRESS bash "$QUARROW_FULLSTACK_OPEN_AS_DEMO" "$QUARROW_FULLSTACK_APP" "$@" && status=0 || status=$?
else
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    DBUS_SESSION_BUS_ADDRESS=$QUARROW_FULLSTACK_BUS "$QUARROW_FULLSTACK_APP" "$@" && status=0 || status=$?
fi
echo "$status" >"$QUARROW_FULLSTACK_HOMES/exit-status.tmp"
mv "$QUARROW_FULLSTACK_HOMES/exit-status.tmp" "$QUARROW_FULLSTACK_HOMES/exit-status"
