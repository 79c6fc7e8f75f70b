# Common part of the benchmarks on the private server, sourced by bench/*.sh after ROOT is set.
# bench_bancos NAME: the server environment (scripts/firebird env), isql-fb as SYSDBA, a work
# folder WORK and the names of two databases A and B (mk_bench_NAME_a/b_<pid>.fdb); both and WORK
# are removed at exit.
bench_bancos() {
    eval "$("$ROOT/scripts/firebird" env)"
    export ISC_USER=SYSDBA ISC_PASSWORD=$MK_FB_PASSWORD LC_ALL=C.UTF-8
    WORK=$(mktemp -d)
    A=$MK_FB_HOST:$MK_FB_DBDIR/mk_bench_$1_a_$$.fdb
    B=$MK_FB_HOST:$MK_FB_DBDIR/mk_bench_$1_b_$$.fdb
    trap bench_limpar EXIT
}

bench_limpar() {
    for db in "$A" "$B"; do echo "DROP DATABASE;" | isql-fb -q "$db" >/dev/null 2>&1 || true; done
    rm -rf "$WORK"
}

agora() { date +%s.%N; }
decorrido() { echo "$2 - $1" | bc -l | xargs printf '%.2f'; }
