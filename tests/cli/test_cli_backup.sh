#!/usr/bin/env bash
# End-to-end checks of "marrowkite-cli backup", the global option --backup (private Firebird
# server and embedded engine) and "marrowkite-cli verificar-convenio":
#   test_cli_backup.sh path/to/marrowkite-cli path/to/schema.sql path/to/convenio115-bench
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
BENCH=$(realpath "$3")
: "${MK_FB_HOST:?MK_FB_HOST is not set (eval \"\$(scripts/firebird env)\")}"
: "${MK_FB_PASSWORD:?MK_FB_PASSWORD is not set}"
: "${MK_FB_DBDIR:?MK_FB_DBDIR is not set}"

unset MARROWKITE_CONF MARROWKITE_SENHA MARROWKITE_CODIGO_ACESSO_2
export MARROWKITE_ADMIN_PASSWORD=Adm-2024
export MARROWKITE_DB_PASSWORD=$MK_FB_PASSWORD MARROWKITE_CODIGO_ACESSO_1=13572468
export ISC_USER=SYSDBA ISC_PASSWORD=$MK_FB_PASSWORD
export LC_ALL=C.UTF-8

WORK=$(mktemp -d)
NOME=mk_cli_backup_$$_$RANDOM
DB=$MK_FB_DBDIR/$NOME.fdb
CONN=$MK_FB_HOST:$DB
REST=$MK_FB_HOST:$MK_FB_DBDIR/${NOME}_rest.fdb
export MARROWKITE_SUITE_INI=$WORK/quintavelor.ini MARROWKITE_DATA_DIR=$WORK/dados
failures=0

cleanup() {
    echo "DROP DATABASE;" | isql-fb -q "$CONN" >/dev/null 2>&1
    echo "DROP DATABASE;" | isql-fb -q "$REST" >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

sql() { printf '%s\nCOMMIT;\n' "$2" > "$WORK/stmt.sql"; isql-fb -q -s 1 -ch WIN1252 "$1" -i "$WORK/stmt.sql" >/dev/null 2>&1; }
valor() { printf 'SET LIST ON;\n%s\n' "$2" | isql-fb -q -s 1 -ch UTF8 "$1" | sed -n '/[^ ]/{s/^[^ ]* *//;s/ *$//;p;q}'; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {   # run NAME EXPECTED_STATUS DIR ARGS...
    local name=$1 expected=$2 dir=$3; shift 3
    ( cd "$WORK" && "$CLI" --dir "$dir" --senha 13572468 "$@" </dev/null >"$WORK/out" 2>"$WORK/err" )
    status=$?
    if [ "$status" -ne "$expected" ]; then
        fail "$name: status $status, expected $expected"
        sed 's/^/    out: /' "$WORK/out"; sed 's/^/    err: /' "$WORK/err"
    fi
}
has() { grep -qF -- "$3" "$WORK/$2" || { fail "$1: '$3' missing from $2"; sed "s/^/    $2: /" "$WORK/$2"; }; }
hasnt() { ! grep -qF -- "$3" "$WORK/$2" || fail "$1: '$3' must not appear in $2"; }
equal() { [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"; }
fbks() { find "$1" -maxdepth 1 -type f 2>/dev/null | wc -l; }

# --- server
printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s' DEFAULT CHARACTER SET WIN1252;\n" "$CONN" | isql-fb -q >/dev/null ||
    { echo "cannot create the test database"; exit 1; }
isql-fb -q -s 1 -ch WIN1252 "$CONN" -i "$SCHEMA" >/dev/null 2>&1
printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$CONN" > "$WORK/sistema.ini"
sql "$CONN" "INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (1, 'C');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (20, 'O', 'A20');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (1, 10, '2009-03-05 10:00:00', 'PX');"

run "backup --pasta" 0 "$WORK" backup --pasta "$WORK/copias"
has "backup --pasta" out "Gravando a tabela CTR_CLIENTES ("
has "backup --pasta" out "Backup concluído: $WORK/copias/${NOME}_"
equal "backup --pasta files" "$(fbks "$WORK/copias")" 1
gbak -c "$WORK"/copias/*.fbk "$REST" >/dev/null 2>&1 || fail "gbak -c of the server backup"
for t in CTR_CLIENTES CAB_PLANOS CAB_ATENDIMENTOS SIS_VERSAO; do
    q="SELECT COUNT(*) FROM $t;"
    equal "restored $t" "$(valor "$REST" "$q")" "$(valor "$CONN" "$q")"
done
equal "restored clients" "$(valor "$REST" 'SELECT COUNT(*) FROM CTR_CLIENTES;')" 2

touch "$WORK/arquivo"
run "unwritable folder" 1 "$WORK" backup --pasta "$WORK/arquivo/sub"
has "unwritable folder" err "Não foi possível criar a pasta do backup $WORK/arquivo/sub/"
run "usage" 2 "$WORK" backup --outra

# --backup: before a command that writes, into the "backup" folder beside sistema.ini.
run "--backup info" 0 "$WORK" --backup info
equal "--backup info takes none" "$(fbks "$WORK/backup")" 0
touch "$WORK/backup"   # the default folder cannot be made: the command must not run
run "--backup failing" 1 "$WORK" --backup --sim apagar-protocolo PX
has "--backup failing" err "Não foi possível criar a pasta do backup $WORK/backup/"
equal "--backup failing keeps the row" "$(valor "$CONN" "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE CD_PROTOCOLO = 'PX';")" 1
rm "$WORK/backup"
run "--backup" 0 "$WORK" --backup --sim apagar-protocolo PX
has "--backup" out "Backup concluído: $WORK/backup/${NOME}_"
equal "--backup file" "$(fbks "$WORK/backup")" 1
equal "--backup then the command" "$(valor "$CONN" "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE CD_PROTOCOLO = 'PX';")" 0

# --- embedded engine: a database file opened by this process
EMB=$WORK/embutido
mkdir -p "$EMB"
printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;\n" "$EMB/base.fdb" |
    isql-fb -q >/dev/null || fail "cannot create the embedded database"
isql-fb -q -s 1 -ch WIN1252 "$EMB/base.fdb" -i "$SCHEMA" >/dev/null 2>&1
sql "$EMB/base.fdb" "INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (7, 'C');"
printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$EMB/base.fdb" > "$EMB/sistema.ini"
run "embedded backup" 0 "$EMB" backup
has "embedded backup" out "Backup concluído: $EMB/backup/base_"
gbak -c "$EMB"/backup/*.fbk "$EMB/restaurado.fdb" >/dev/null 2>&1 || fail "gbak -c of the embedded backup"
equal "embedded restored" "$(valor "$EMB/restaurado.fdb" 'SELECT ID_PLANO FROM CAB_PLANOS;')" 7

# --- verificar-convenio (no database)
"$BENCH" gerar "$WORK/entrega" 8 2 --semente 1 >/dev/null && "$BENCH" converter "$WORK/entrega/ES0011701NM.001" >/dev/null ||
    fail "cannot write the delivery"
MESTRE=$WORK/entrega/ES12345678000195210011701N01M.001
run "clean delivery" 0 "$WORK" verificar-convenio "$MESTRE"
has "clean delivery" out "Nenhum problema encontrado (8 documentos, 16 itens)."
ITEM=$WORK/entrega/ES12345678000195210011701N01I.001
cp "$ITEM" "$WORK/item"
sed -i '3s/^\(.\{40\}\)./\1X/' "$ITEM"   # a digit of the document number of item 3
run "corrupted" 1 "$WORK" verificar-convenio "$MESTRE"
has "corrupted" out "ES12345678000195210011701N01I.001:3:300: Código MD5 do registro não confere"
has "corrupted" out "ES12345678000195210011701N01I.001:3:34: Item do documento "
cp "$WORK/item" "$ITEM"
run "not a master" 2 "$WORK" verificar-convenio "$ITEM"
has "not a master" err "não é o de um arquivo mestre"
run "missing master" 2 "$WORK" verificar-convenio "$WORK/entrega/ES12345678000195210011701N02M.001"
has "missing master" err "Não foi possível ler o arquivo"
run "verificar usage" 2 "$WORK" verificar-convenio
( cd "$WORK" && "$CLI" --dir "$WORK" --senha 00000000 verificar-convenio "$MESTRE" </dev/null >"$WORK/out" 2>"$WORK/err" )
equal "verificar with a refused code" "$?" 2
has "verificar with a refused code" err "Código de acesso recusado."
hasnt "verificar with a refused code" out "Nenhum problema"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "backup and verificar-convenio: all checks passed"
