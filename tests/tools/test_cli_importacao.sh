#!/usr/bin/env bash
# End-to-end checks of the import commands of marrowkite-cli on the private Firebird server:
#   test_cli_importacao.sh path/to/marrowkite-cli path/to/schema.sql path/to/xls-gerador
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
GERADOR=$(realpath "$3")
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
DB=$MK_FB_DBDIR/mk_cli_importacao_$$_$RANDOM.fdb
CONN=$MK_FB_HOST:$DB
export MARROWKITE_SUITE_INI=$WORK/quintavelor.ini MARROWKITE_DATA_DIR=$WORK/dados
failures=0

cleanup() {
    echo "DROP DATABASE;" | isql-fb -q "$CONN" >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

sql() { printf '%s\nCOMMIT;\n' "$1" > "$WORK/stmt.sql"; isql-fb -q -s 1 -ch WIN1252 "$CONN" -i "$WORK/stmt.sql" >/dev/null 2>&1; }
valor() { printf 'SET LIST ON;\n%s\n' "$1" | isql-fb -q -s 1 -ch UTF8 "$CONN" | sed -n '/[^ ]/{s/^[^ ]* *//;s/ *$//;p;q}'; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {   # run NAME EXPECTED_STATUS ARGS...
    local name=$1 expected=$2; shift 2
    ( cd "$WORK" && "$CLI" --dir "$WORK" --senha 13572468 "$@" <"${STDIN:-/dev/null}" >"$WORK/out" 2>"$WORK/err" )
    status=$?
    if [ "$status" -ne "$expected" ]; then
        fail "$name: status $status, expected $expected"
        sed 's/^/    out: /' "$WORK/out"; sed 's/^/    err: /' "$WORK/err"
    fi
}
has() { grep -qxF -- "$3" "$WORK/$2" || { fail "$1: line '$3' missing from $2"; sed "s/^/    $2: /" "$WORK/$2"; }; }
hasnt() { ! grep -qF -- "$3" "$WORK/$2" || fail "$1: '$3' must not appear in $2"; }
equal() { [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"; }

printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s' DEFAULT CHARACTER SET WIN1252;\n" "$CONN" | isql-fb -q >/dev/null ||
    { echo "cannot create the test database"; exit 1; }
isql-fb -q -s 1 -ch WIN1252 "$CONN" -i "$SCHEMA" >/dev/null 2>&1
printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$CONN" > "$WORK/sistema.ini"


sql "INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10');
INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TP_INSTALACAO, TX_DESCRICAO, VL_PLANO) VALUES (1, 'A', 'C', 'Um', 10);
INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TP_INSTALACAO, TX_DESCRICAO, VL_PLANO) VALUES (2, 'A', 'I', 'Dois', 10);"

# calls: two good rows, one that does not convert, one the database refuses
printf 't:ID_CLIENTE\tt:DT_INICIO\tt:TP_CHAMADO\tt:NR_ESPERA\tt:NADA\n' > "$WORK/a.tsv"
printf 'r:10\th:05/03/2009 10:30:00\tt:R\tt:1.234\tt:x\n' >> "$WORK/a.tsv"
printf 'r:10\td:06/03/2009\tt:R\tt:abc\n' >> "$WORK/a.tsv"
printf 'r:99\td:06/03/2009\tt:R\n' >> "$WORK/a.tsv"
printf 'r:10\tt:07/03/2009\tt:I\tn:3\n' >> "$WORK/a.tsv"
"$GERADOR" --de-texto "$WORK/a.tsv" "$WORK/a.xls"
run "atendimentos" 0 importar-atendimentos "$WORK/a.xls"
has "atendimentos" out "Registros ....... 4"
has "atendimentos" out "Adicionados ..... 2"
has "atendimentos" out "Erros ........... 2"
has "atendimentos" out "Lembre-se de executar a rotina de RENUMERAR PROTOCOLOS."
has "atendimentos" out "Erro: linha 3, coluna NR_ESPERA - 'abc' não é um valor inteiro válido."
grep -q "^Erro: linha 4 - .*FK_CAB_ATENDIMENTOS_CLIENTE" "$WORK/out" || fail "atendimentos: line 4 error missing"
grep -q "2 linhas não puderam ser importadas" "$WORK/err" || fail "atendimentos: closing box missing"
equal "calls stored" "$(valor "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE NR_ESPERA IN (1234, 3) AND ID_USUARIO = 0;")" "2"

printf 'damaged' > "$WORK/b.xls"
run "damaged" 1 importar-atendimentos "$WORK/b.xls"
grep -q "não é uma planilha do Excel" "$WORK/err" || fail "damaged: message missing"
run "usage" 2 importar-atendimentos

# spreadsheet import: text with a two-column key, update and append
printf 'cd_plano\ttp_instalacao\tTX_DESCRICAO\tVL_PLANO\tID_PLANO\r\nA\tI\t"Novo ""dois"""\tR$ 1.234,56\t2\r\nB\tC\tTres\t3\t3\r\n' > "$WORK/p.txt"
SELECT="SELECT ID_PLANO, CD_PLANO, TP_INSTALACAO, TX_DESCRICAO, VL_PLANO FROM CAB_PLANOS"
run "planilha" 0 importar-planilha --sql "$SELECT" --chave "CD_PLANO;TP_INSTALACAO" --adicionar --atualizar "$WORK/p.txt"
has "planilha" out "Tabela aberta: 2 registros"
has "planilha" out "Adicionados ..... 1"
has "planilha" out "Modificados ..... 1"
equal "updated" "$(valor "SELECT TX_DESCRICAO || '/' || VL_PLANO FROM CAB_PLANOS WHERE ID_PLANO = 2;")" 'Novo "dois"/1234.560000000000'
equal "appended" "$(valor "SELECT TX_DESCRICAO FROM CAB_PLANOS WHERE ID_PLANO = 3;")" "Tres"

run "no mode" 1 importar-planilha --sql "$SELECT" "$WORK/p.txt"
grep -q "Marque o tipo de importação" "$WORK/err" || fail "no mode: message missing"
run "empty key" 1 importar-planilha --sql "$SELECT" --atualizar "$WORK/p.txt"
grep -q "Campo Chave" "$WORK/err" || fail "empty key: message missing"
printf 'ID_PLANO\tVL_PLANO\n9\t1,5\n' > "$WORK/q.txt"
run "key not found" 1 importar-planilha --sql "$SELECT" --chave ID_PLANO --atualizar "$WORK/q.txt"
has "key not found" out "Modificados ..... 0"
equal "not stored" "$(valor "SELECT COUNT(*) FROM CAB_PLANOS;")" "3"

[ "$failures" -eq 0 ] && echo "all import command checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
