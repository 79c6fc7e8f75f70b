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

# bench_criar DATABASE [SCRIPT...]: a new database with the schema, then the scripts run on it.
# bench_criar_estrito: the same with pages of 8 KiB, isql-fb stopping at the first error.
bench_criar() { _bench_criar "" "" "$@"; }
bench_criar_estrito() { _bench_criar " PAGE_SIZE 8192" -bail "$@"; }
_bench_criar() {
    local pagina=$1 bail=$2 db=$3 s
    shift 3
    printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s'%s DEFAULT CHARACTER SET WIN1252;\n" "$db" "$pagina" | isql-fb -q
    for s in "$ROOT/db/schema.sql" "$@"; do isql-fb -q $bail -s 1 -ch WIN1252 "$db" -i "$s" >/dev/null 2>&1; done
}
