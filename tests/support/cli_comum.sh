# Common part of the end-to-end checks of marrowkite-cli, sourced by the test scripts.
#
# Checks (need WORK): fail, has (whole line), contains, hasnt, equal, empty; failures counts the failed ones.
# A fixture step that fails (database, schema, sql) stops the script there with its output.
# cli_banco NAME (needs CLI and SCHEMA): the environment of the private Firebird server (MK_FB_HOST,
# MK_FB_PASSWORD, MK_FB_DBDIR from scripts/firebird env), a work folder WORK, a fresh database
# CONN (file mk_cli_NAME_<unique>.fdb, NOME without ".fdb") with the schema and a sistema.ini
# naming it; every database in BANCOS and WORK are removed at exit. Then sql, valor and run.

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has() { grep -qxF -- "$3" "$WORK/$2" || { fail "$1: line '$3' missing from $2"; sed "s/^/    $2: /" "$WORK/$2"; }; }
contains() { grep -qF -- "$3" "$WORK/$2" || { fail "$1: '$3' missing from $2"; sed "s/^/    $2: /" "$WORK/$2"; }; }
hasnt() { ! grep -qF -- "$3" "$WORK/$2" || fail "$1: '$3' must not appear in $2"; }
equal() { [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"; }
empty() { [ ! -s "$WORK/$2" ] || { fail "$1: $2 should be empty"; sed "s/^/    $2: /" "$WORK/$2"; }; }
# abort STEP [FILE...]: a fixture step failed; its output, then the script ends.
abort() {
    local step=$1 f; shift
    echo "SETUP FAILED: $step"
    for f in "$@"; do [ -f "$f" ] && sed 's/^/    /' "$f"; done
    exit 1
}
# isql_script STEP DATABASE FILE: runs a script (Windows-1252 as it is), stopping at its first error.
isql_script() {
    isql-fb -b -q -s 1 -ch WIN1252 "$2" -i "$3" >"$WORK/isql.out" 2>&1 || abort "$1" "$WORK/isql.out"
}

cli_banco() {
    : "${MK_FB_HOST:?MK_FB_HOST is not set (eval \"\$(scripts/firebird env)\")}"
    : "${MK_FB_PASSWORD:?MK_FB_PASSWORD is not set}"
    : "${MK_FB_DBDIR:?MK_FB_DBDIR is not set}"

    export MARROWKITE_NAO_AJUSTAR_RELOGIO=1
    unset MARROWKITE_CONF MARROWKITE_SENHA MARROWKITE_CODIGO_ACESSO_2
    export MARROWKITE_ADMIN_PASSWORD=Adm-2024
    export MARROWKITE_DB_PASSWORD=$MK_FB_PASSWORD MARROWKITE_CODIGO_ACESSO_1=13572468
    export ISC_USER=SYSDBA ISC_PASSWORD=$MK_FB_PASSWORD
    export LC_ALL=C.UTF-8

    WORK=$(mktemp -d)
    NOME=mk_cli_$1_$$_$RANDOM
    DB=$MK_FB_DBDIR/$NOME.fdb
    CONN=$MK_FB_HOST:$DB
    BANCOS=("$CONN")
    export MARROWKITE_SUITE_INI=$WORK/quintavelor.ini MARROWKITE_DATA_DIR=$WORK/dados
    trap cli_limpar EXIT

    printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s' DEFAULT CHARACTER SET WIN1252;\n" "$CONN" |
        isql-fb -q >"$WORK/isql.out" 2>&1 || abort "create the test database $CONN" "$WORK/isql.out"
    isql_script "load the schema $SCHEMA" "$CONN" "$SCHEMA"
    printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$CONN" > "$WORK/sistema.ini"
}

cli_limpar() {
    local b
    for b in "${BANCOS[@]}"; do echo "DROP DATABASE;" | isql-fb -q "$b" >/dev/null 2>&1; done
    rm -rf "$WORK"
}

# sql_em DATABASE STATEMENTS (Windows-1252, passed from a file as they are); valor_em DATABASE QUERY:
# the first value of the result, in UTF-8. sql and valor: on CONN.
sql_em() { printf '%s\nCOMMIT;\n' "$2" > "$WORK/stmt.sql"; isql_script "sql on $1: $2" "$1" "$WORK/stmt.sql"; }
valor_em() { printf 'SET LIST ON;\n%s\n' "$2" | isql-fb -q -s 1 -ch UTF8 "$1" | sed -n '/[^ ]/{s/^[^ ]* *//;s/ *$//;p;q}'; }
sql() { sql_em "$CONN" "$1"; }
valor() { valor_em "$CONN" "$1"; }

# run_em NAME EXPECTED_STATUS DIR ARGS...: the CLI in WORK on the system folder DIR, stdin from
# /dev/null (or $STDIN), the access code in the environment, output in WORK/out and WORK/err; any
# other exit status fails, with the output. run NAME EXPECTED_STATUS ARGS...: on WORK.
# run_cli NAME EXPECTED_STATUS ARGS...: the CLI with only the arguments given.
run_cli() {
    local name=$1 expected=$2; shift 2
    ( cd "$WORK" && "$CLI" "$@" <"${STDIN:-/dev/null}" >"$WORK/out" 2>"$WORK/err" )
    status=$?
    if [ "$status" -ne "$expected" ]; then
        fail "$name: status $status, expected $expected"
        sed 's/^/    out: /' "$WORK/out"; sed 's/^/    err: /' "$WORK/err"
    fi
}
run_em() {
    local name=$1 expected=$2 dir=$3; shift 3
    MARROWKITE_SENHA=13572468 run_cli "$name" "$expected" --dir "$dir" "$@"
}
run() { local name=$1 expected=$2; shift 2; run_em "$name" "$expected" "$WORK" "$@"; }
