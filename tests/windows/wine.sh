# Wine for the Windows tests: a private prefix per run, started once and
# stopped at the end. Sourced by the tests/windows scripts.
wine64_bin=/usr/lib/wine/wine64
wineserver_bin=/usr/lib/wine/wineserver

wine_start() {  # prefix folder
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # No desktop integration: menus and file types stay inside the prefix.
  export WINE_NO_HOST_INTEGRATION=1
  mkdir -p "$WINEPREFIX"
  "$wine64_bin" wineboot --init >/dev/null 2>&1
  "$wineserver_bin" -w
}

wine_run() { "$wine64_bin" "$@"; }

wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && "$wineserver_bin" -k >/dev/null 2>&1
  return 0
}
