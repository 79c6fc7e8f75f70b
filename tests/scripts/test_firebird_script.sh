#!/usr/bin/env bash
# scripts/firebird keeps its password where only its user can read it: a state folder owned by
# someone else or a link is refused, a fresh databases folder is made for the server's user, and
# "stop" never kills a process it did not start. Never runs "start" (the test server is shared).
#   test_firebird_script.sh path/to/scripts/firebird
set -uo pipefail

FB=$(realpath "$1")
WORK=$(mktemp -d)
SLEEPER=""
trap '[ -n "$SLEEPER" ] && kill "$SLEEPER" 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A port no test server uses, no inherited settings, and new databases folders made in WORK.
unset MK_FB_PASSWORD MK_FB_DBDIR
export MK_FB_PORT=3999 TMPDIR=$WORK

# fb NAME STATE ARGS...: the script with its state in STATE; output in WORK/out, WORK/err.
fb() {
    local state=$1; shift
    MK_FB_STATE=$state "$FB" "$@" >"$WORK/out" 2>"$WORK/err"
}

# --- a fresh state: private folder and password file, a new databases folder for the server
fb "$WORK/novo/estado" env || fail "fresh state: env failed: $(cat "$WORK/err")"
[ "$(stat -c %a "$WORK/novo/estado")" = 700 ] || fail "fresh state: folder mode $(stat -c %a "$WORK/novo/estado")"
[ "$(stat -c %a "$WORK/novo/estado/password")" = 600 ] || fail "fresh state: password mode"
grep -qx 'export MK_FB_HOST=127.0.0.1/3999' "$WORK/out" || fail "fresh state: host line"
( eval "$(cat "$WORK/out")"
  [ -n "$MK_FB_PASSWORD" ] && [ "$MK_FB_PASSWORD" = "$(cat "$WORK/novo/estado/password")" ] || echo "password" >>"$WORK/erros"
  case $MK_FB_DBDIR in "$WORK"/marrowkite-firebird-db.*) ;; *) echo "not a fresh folder: $MK_FB_DBDIR" >>"$WORK/erros" ;; esac
  [ -d "$MK_FB_DBDIR" ] && [ ! -L "$MK_FB_DBDIR" ] || echo "no databases folder" >>"$WORK/erros"
  [ "$(stat -c %U:%a "$MK_FB_DBDIR")" = firebird:770 ] || echo "databases folder $(stat -c %U:%a "$MK_FB_DBDIR")" >>"$WORK/erros"
 )
[ ! -s "$WORK/erros" ] || fail "fresh state: $(cat "$WORK/erros")"
cp "$WORK/out" "$WORK/primeiro"
fb "$WORK/novo/estado" env
cmp -s "$WORK/out" "$WORK/primeiro" || fail "a second env gives other values"

# A password given by the caller is printed quoted for the shell.
MK_FB_PASSWORD="a'b c" fb "$WORK/novo/estado" env
( eval "$(cat "$WORK/out")"; [ "$MK_FB_PASSWORD" = "a'b c" ] ) || fail "password not quoted for the shell"

# --- state folders that are not safe are refused, nothing written in them
outro=$(getent passwd nobody | cut -d: -f3)
while IFS='|' read -r name prepare; do
    rm -rf "$WORK/e"
    mkdir -p "$WORK/e"
    eval "$prepare"
    fb "$WORK/e/estado" env && fail "$name: accepted"
    grep -q "refusing the state folder" "$WORK/err" || fail "$name: no refusal message: $(cat "$WORK/err")"
    [ ! -e "$WORK/e/alvo/password" ] && [ ! -e "$WORK/e/estado/password" ] || fail "$name: a password was written"
    grep -q MK_FB_PASSWORD "$WORK/out" && fail "$name: a password was printed"
done <<CASOS
owned by another user|mkdir -m 700 "\$WORK/e/estado"; chown $outro "\$WORK/e/estado"
a link to a folder of ours|mkdir -m 700 "\$WORK/e/alvo"; ln -s "\$WORK/e/alvo" "\$WORK/e/estado"
a file|touch "\$WORK/e/estado"
CASOS

# A password file someone else planted in an own folder is not used.
rm -rf "$WORK/p"; mkdir -m 700 "$WORK/p"
echo plantada >"$WORK/p/password"; chmod 644 "$WORK/p/password"
fb "$WORK/p" env && fail "open password file: accepted"
grep -q plantada "$WORK/out" && fail "open password file: printed"

# --- stop only kills the server it started
sleep 300 &
SLEEPER=$!
echo "$SLEEPER" >"$WORK/novo/estado/firebird.pid"
fb "$WORK/novo/estado" stop || fail "stop with a foreign pid: status"
sleep 0.2
kill -0 "$SLEEPER" 2>/dev/null || fail "stop killed a process it did not start"
grep -q "nothing stopped" "$WORK/out" || fail "stop: no message: $(cat "$WORK/out")"
[ ! -e "$WORK/novo/estado/firebird.pid" ] || fail "stop: the stale pid file was kept"
echo "12ab" >"$WORK/novo/estado/firebird.pid"
fb "$WORK/novo/estado" stop || fail "stop with garbage in the pid file: status"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "scripts/firebird: all checks passed"
