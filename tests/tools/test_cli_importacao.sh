#!/usr/bin/env bash
# End-to-end checks of the import commands of marrowkite-cli on the private Firebird server:
#   test_cli_importacao.sh path/to/marrowkite-cli path/to/schema.sql path/to/xls-gerador
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
GERADOR=$(realpath "$3")
source "$(dirname "$(realpath "$0")")/../support/cli_comum.sh"
cli_banco importacao

sql "INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (10, 'O', 'A10');
INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TP_INSTALACAO, TX_DESCRICAO, VL_PLANO) VALUES (1, 'A', 'C', 'Um', 10);
INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TP_INSTALACAO, TX_DESCRICAO, VL_PLANO) VALUES (2, 'A', 'I', 'Dois', 10);"

# calls: two good rows, one that does not convert, one the database refuses
printf 't:ID_CLIENTE\tt:DT_INICIO\tt:TP_CHAMADO\tt:NR_ESPERA\tt:NADA\n' > "$WORK/a.tsv"
printf 'r:10\th:05/03/2009 10:30:00\tt:R\tt:1.234\tt:x\n' >> "$WORK/a.tsv"
printf 'r:10\td:06/03/2009\tt:R\tt:abc\n' >> "$WORK/a.tsv"
printf 'r:99\td:06/03/2009\tt:R\n' >> "$WORK/a.tsv"
printf 'r:10\tt:07/03/2009\tt:I\tn:3\n' >> "$WORK/a.tsv"
"$GERADOR" --de-texto "$WORK/a.tsv" "$WORK/a.xls" >"$WORK/gerador.out" 2>&1 ||
    abort "write the workbook a.xls" "$WORK/gerador.out"
run "atendimentos" 0 importar-atendimentos "$WORK/a.xls"
has "atendimentos" out "Registros ....... 4"
has "atendimentos" out "Adicionados ..... 2"
has "atendimentos" out "Erros ........... 2"
has "atendimentos" out "Lembre-se de executar a rotina de RENUMERAR PROTOCOLOS."
has "atendimentos" out "Erro: linha 3, coluna NR_ESPERA - 'abc' não é um valor inteiro válido."
grep -q "^Erro: linha 4 - .*FK_CAB_ATENDIMENTOS_CLIENTE" "$WORK/out" || fail "atendimentos: line 4 error missing"
grep -q "2 linhas não puderam ser importadas" "$WORK/err" || fail "atendimentos: closing box missing"
equal "calls stored" "$(valor "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE NR_ESPERA IN (1234, 3) AND ID_USUARIO = 0;")" "2"

# the same rows saved as .xlsx and .ods import the same way
for ext in xlsx ods; do
    "$GERADOR" --de-texto "$WORK/a.tsv" "$WORK/a.$ext"
    run "atendimentos $ext" 0 importar-atendimentos "$WORK/a.$ext"
    has "atendimentos $ext" out "Registros ....... 4"
    has "atendimentos $ext" out "Adicionados ..... 2"
    has "atendimentos $ext" out "Erros ........... 2"
    has "atendimentos $ext" out "Erro: linha 3, coluna NR_ESPERA - 'abc' não é um valor inteiro válido."
    grep -q "^Erro: linha 4 - .*FK_CAB_ATENDIMENTOS_CLIENTE" "$WORK/out" || fail "atendimentos $ext: line 4 error missing"
done
equal "calls stored from the three formats" \
    "$(valor "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE NR_ESPERA IN (1234, 3) AND ID_USUARIO = 0;")" "6"
equal "dates from the three formats" \
    "$(valor "SELECT COUNT(DISTINCT DT_INICIO) || '/' || COUNT(*) FROM CAB_ATENDIMENTOS WHERE NR_ESPERA = 1234;")" "1/3"
# a truncated .xlsx: refused whole, nothing stored
head -c 2000 "$WORK/a.xlsx" > "$WORK/cortado.xlsx"
run "truncated xlsx" 1 importar-atendimentos "$WORK/cortado.xlsx"
grep -q "danificado" "$WORK/err" || fail "truncated xlsx: message missing"
equal "nothing stored from the truncated file" "$(valor "SELECT COUNT(*) FROM CAB_ATENDIMENTOS;")" "6"

printf 'damaged' > "$WORK/b.xls"
run "damaged" 1 importar-atendimentos "$WORK/b.xls"
grep -q "não é uma planilha do Excel" "$WORK/err" || fail "damaged: message missing"
run "usage lists the formats" 2 importar-atendimentos
grep -q "ARQUIVO.xls|.xlsx|.ods" "$WORK/err" || fail "usage: formats missing"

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
