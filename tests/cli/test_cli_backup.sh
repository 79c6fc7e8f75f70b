#!/usr/bin/env bash
# End-to-end checks of "marrowkite-cli backup", the global option --backup (private Firebird
# server and embedded engine) and "marrowkite-cli verificar-convenio":
#   test_cli_backup.sh path/to/marrowkite-cli path/to/schema.sql path/to/convenio115-bench
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
BENCH=$(realpath "$3")
source "$(dirname "$(realpath "$0")")/../support/cli_comum.sh"
cli_banco backup
REST=$MK_FB_HOST:$MK_FB_DBDIR/${NOME}_rest.fdb
BANCOS+=("$REST")

fbks() { find "$1" -maxdepth 1 -type f 2>/dev/null | wc -l; }

# --- server
sql_em "$CONN" "INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (1, 'C');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (20, 'O', 'A20');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (1, 10, '2009-03-05 10:00:00', 'PX');"

run_em "backup --pasta" 0 "$WORK" backup --pasta "$WORK/copias"
contains "backup --pasta" out "Gravando a tabela CTR_CLIENTES ("
contains "backup --pasta" out "Backup concluído: $WORK/copias/${NOME}_"
equal "backup --pasta files" "$(fbks "$WORK/copias")" 1
gbak -c "$WORK"/copias/*.fbk "$REST" >/dev/null 2>&1 || fail "gbak -c of the server backup"
for t in CTR_CLIENTES CAB_PLANOS CAB_ATENDIMENTOS SIS_VERSAO; do
    q="SELECT COUNT(*) FROM $t;"
    equal "restored $t" "$(valor_em "$REST" "$q")" "$(valor_em "$CONN" "$q")"
done
equal "restored clients" "$(valor_em "$REST" 'SELECT COUNT(*) FROM CTR_CLIENTES;')" 2

touch "$WORK/arquivo"
run_em "unwritable folder" 1 "$WORK" backup --pasta "$WORK/arquivo/sub"
contains "unwritable folder" err "Não foi possível criar a pasta do backup $WORK/arquivo/sub/"
run_em "usage" 2 "$WORK" backup --outra

# --backup: before a command that writes, into the "backup" folder beside sistema.ini.
run_em "--backup info" 0 "$WORK" --backup info
equal "--backup info takes none" "$(fbks "$WORK/backup")" 0
# commands and steps that only read take none either
while IFS='|' read -r nome args; do
    # shellcheck disable=SC2086
    run_em "--backup $nome" 0 "$WORK" --backup $args
    equal "--backup $nome takes none" "$(fbks "$WORK/backup")" 0
    hasnt "--backup $nome" out "Backup concluído"
done <<'CASOS'
verificar-enderecos|verificar-enderecos --inicial 1 --final 99
verificar-enderecos =|verificar-enderecos --inicial=1 --final=99
renumerar-novos abrir|renumerar-novos abrir --id-inicial 1
renumerar-assinantes abrir|renumerar-assinantes abrir
CASOS
touch "$WORK/backup"   # the default folder cannot be made: the command must not run
run_em "--backup failing" 1 "$WORK" --backup --sim apagar-protocolo PX
contains "--backup failing" err "Não foi possível criar a pasta do backup $WORK/backup/"
equal "--backup failing keeps the row" "$(valor_em "$CONN" "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE CD_PROTOCOLO = 'PX';")" 1
rm "$WORK/backup"
run_em "--backup" 0 "$WORK" --backup --sim apagar-protocolo PX
contains "--backup" out "Backup concluído: $WORK/backup/${NOME}_"
equal "--backup file" "$(fbks "$WORK/backup")" 1
equal "--backup then the command" "$(valor_em "$CONN" "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE CD_PROTOCOLO = 'PX';")" 0

# --- embedded engine: a database file opened by this process
EMB=$WORK/embutido
mkdir -p "$EMB"
printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;\n" "$EMB/base.fdb" |
    isql-fb -q >"$WORK/isql.out" 2>&1 || abort "create the embedded database" "$WORK/isql.out"
isql_script "load the schema into the embedded database" "$EMB/base.fdb" "$SCHEMA"
sql_em "$EMB/base.fdb" "INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (7, 'C');"
printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$EMB/base.fdb" > "$EMB/sistema.ini"
run_em "embedded backup" 0 "$EMB" backup
contains "embedded backup" out "Backup concluído: $EMB/backup/base_"
gbak -c "$EMB"/backup/*.fbk "$EMB/restaurado.fdb" >/dev/null 2>&1 || fail "gbak -c of the embedded backup"
equal "embedded restored" "$(valor_em "$EMB/restaurado.fdb" 'SELECT ID_PLANO FROM CAB_PLANOS;')" 7

# --- verificar-convenio (no database)
"$BENCH" gerar "$WORK/entrega" 8 2 --semente 1 >/dev/null && "$BENCH" converter "$WORK/entrega/ES0011701NM.001" >/dev/null ||
    abort "write the delivery"
MESTRE=$WORK/entrega/ES12345678000195210011701N01M.001
run_em "clean delivery" 0 "$WORK" verificar-convenio "$MESTRE"
contains "clean delivery" out "Nenhum problema encontrado (8 documentos, 16 itens)."
ITEM=$WORK/entrega/ES12345678000195210011701N01I.001
cp "$ITEM" "$WORK/item"
sed -i '3s/^\(.\{40\}\)./\1X/' "$ITEM"   # a digit of the document number of item 3
run_em "corrupted" 1 "$WORK" verificar-convenio "$MESTRE"
contains "corrupted" out "ES12345678000195210011701N01I.001:3:300: Código MD5 do registro não confere"
contains "corrupted" out "ES12345678000195210011701N01I.001:3:34: Número do documento do item não é feito só de dígitos: \"0000000X2\""
cp "$WORK/item" "$ITEM"
run_em "not a master" 2 "$WORK" verificar-convenio "$ITEM"
contains "not a master" err "não é o de um arquivo mestre"
run_em "missing master" 2 "$WORK" verificar-convenio "$WORK/entrega/ES12345678000195210011701N02M.001"
contains "missing master" err "Não foi possível ler o arquivo"
run_em "verificar usage" 2 "$WORK" verificar-convenio
( cd "$WORK" && MARROWKITE_SENHA=00000000 "$CLI" --dir "$WORK" verificar-convenio "$MESTRE" </dev/null >"$WORK/out" 2>"$WORK/err" )
equal "verificar with a refused code" "$?" 2
contains "verificar with a refused code" err "Código de acesso recusado."
hasnt "verificar with a refused code" out "Nenhum problema"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "backup and verificar-convenio: all checks passed"
