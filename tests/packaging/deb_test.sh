#!/usr/bin/env bash
# The Debian package as a user meets it: packed by CPack from BUILD_DIR,
# checked by lintian, unpacked into a scratch root (dpkg-deb -x, unprivileged)
# and run from there: --version, a headless script, the manual page, the
# desktop entry and the file types. Its Depends must name the package of
# every library the installed editor links and of every library it opens
# itself in a window run, and apt must be able to install it.
# Usage: deb_test.sh BUILD_DIR
# Exits 77 (skipped) when the package tools are missing.
set -euo pipefail
build=$(realpath "$1")
for tool in cpack dpkg-deb dpkg-shlibdeps lintian man desktop-file-validate xdg-mime \
  update-mime-database Xvfb apt-get; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: tools/setup.sh --with-package-tools --with-test-tools"
    exit 77
  fi
done
tmp=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# The package, named after the version that the program prints.
version=$("$build/brixo" --version | sed -n 's/^brixo //p')
(cd "$build" && cpack --config CPackConfig.cmake -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log"; exit 1; }
deb=$tmp/pkg/brixo_${version}_amd64.deb
[ -f "$deb" ] || { echo "no brixo_${version}_amd64.deb:"; ls "$tmp/pkg"; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"

if ! lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1; then
  fail "lintian:"
  grep -v 'root privileges' "$tmp/lintian.log"
fi

root=$tmp/root
dpkg-deb -x "$deb" "$root"
brixo=$root/usr/bin/brixo
for file in usr/share/applications/brixo.desktop usr/share/icons/hicolor/scalable/apps/brixo.svg \
  usr/share/mime/packages/brixo.xml usr/share/thumbnailers/brixo.thumbnailer \
  usr/share/man/man1/brixo.1.gz usr/share/doc/brixo/copyright usr/share/doc/brixo/changelog.gz; do
  [ -f "$root/$file" ] || fail "the package has no /$file"
done

# The installed program.
[ "$("$brixo" --version)" = "brixo $version" ] || fail "installed --version: $("$brixo" --version)"
mkdir -p "$tmp/work" "$tmp/home"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
for who in installed built; do
  program=$brixo
  [ $who = built ] && program=$build/brixo
  printf 'move 300 450\nclick 490 20\nclick 41 41\nclick 61 41\nshot %s\n' "$tmp/$who.png" \
    >"$tmp/$who.script"
  (cd "$tmp/work" && "$program" --headless --script "$tmp/$who.script" \
    --machine disk=10000000000 >"$tmp/$who.out" 2>&1) || fail "$who headless run: $(cat "$tmp/$who.out")"
done
cmp -s "$tmp/installed.png" "$tmp/built.png" || fail "the installed editor's shot differs"
grep -q "VELDRAKE Brixo 95" "$tmp/installed.out" || fail "no title line from the installed run"

# The manual page renders without a warning and names every option.
page=$root/usr/share/man/man1/brixo.1.gz
MANWIDTH=80 man --warnings -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man -l failed"
[ -s "$tmp/man.err" ] && fail "man warnings: $(cat "$tmp/man.err")"
for command in "" export import palette; do
  # shellcheck disable=SC2086
  for option in $("$brixo" $command --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" "$tmp/man.txt" || fail "the manual page lacks brixo $command $option"
  done
done

desktop-file-validate "$root/usr/share/applications/brixo.desktop" || fail "desktop entry"

# The file types, as the shared-mime-info trigger of dpkg builds them.
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1
for name in 7.PAC HERO.FME GAME.PAL; do head -c 800 /dev/zero >"$tmp/work/$name"; done
for pair in 7.PAC:pack HERO.FME:frame GAME.PAL:palette; do
  got=$(XDG_DATA_DIRS=$root/usr/share XDG_CURRENT_DESKTOP=GNOME \
    xdg-mime query filetype "$tmp/work/${pair%%:*}" 2>/dev/null || true)
  [ "$got" = "application/x-brixo-${pair#*:}" ] || fail "${pair%%:*} is '$got'"
done

# Depends against what the installed editor loads: what it links (ldd) and
# what it opens itself in a window (the dynamic loader's record of a run).
depends=$(dpkg-deb -f "$deb" Depends)
mapfile -t named < <(tr ',|' '\n\n' <<<"$depends" | awk 'NF {print $1}')
duplicates=$(printf '%s\n' "${named[@]}" | sort | uniq -d)
[ -z "$duplicates" ] || fail "Depends names twice: $duplicates ($depends)"
package_of() {  # a library's soname or path -> its package
  # /lib and /usr/lib are one folder: the database may hold either.
  local pattern="*/$(basename "$1")"
  [[ $1 = */* ]] && pattern="*/$(basename "$(dirname "$1")")/$(basename "$1")"
  { dpkg -S "$pattern" 2>/dev/null || true; } |
    sed -n 's/^\([^:,]*\)\(:[a-z0-9]*\)\?: .*/\1/p' | head -1
}
expect_named() {  # library, how it is loaded
  local package
  package=$(package_of "$1")
  if [ -z "$package" ]; then
    fail "no package holds $1 ($2)"
  elif ! printf '%s\n' "${named[@]}" | grep -qx "$package"; then
    fail "Depends lacks $package for $1 ($2): $depends"
  fi
}
while read -r library; do
  expect_named "$library" "linked"
done < <(ldd "$brixo" | awk '$2 == "=>" && $3 ~ /^\// {print $3}')

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
(cd "$tmp/work" && DISPLAY=":$(cat "$tmp/display")" LD_DEBUG=files LD_DEBUG_OUTPUT="$tmp/ld" \
  exec "$brixo" --machine disk=10000000000 >"$tmp/window.out" 2>&1) &
editor=$!
# The window is open once start-up prints its second line.
for _ in $(seq 200); do grep -qs "Allocating XMS" "$tmp/window.out" && break; sleep 0.05; done
kill -TERM "$editor"
wait "$editor" || fail "the window run ended with status $?: $(cat "$tmp/window.out")"
opened=$(cat "$tmp"/ld.* | sed -n "s|.*file=\([^ ]*\) .*dynamically loaded by $brixo .*|\1|p" | sort -u)
[ -n "$opened" ] || fail "the window run opened no library of its own: $(cat "$tmp/window.out")"
for library in $opened; do expect_named "$library" "opened at run time"; done

# apt resolves every dependency from Debian 12's packages.
apt-get install --simulate -qq "$deb" >"$tmp/apt.log" 2>&1 || fail "apt: $(cat "$tmp/apt.log")"
exit $failed
