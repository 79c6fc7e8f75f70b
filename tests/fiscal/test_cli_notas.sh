#!/usr/bin/env bash
# End-to-end checks of importar-notas, verificar-notas and nota-chave on the private Firebird server:
#   test_cli_notas.sh path/to/marrowkite-cli path/to/schema.sql
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/../support/cli_comum.sh"
cli_banco notas

# put LINE POSITION TEXT: TEXT over LINE from POSITION (from 1)
put() { local l=$1 p=$(($2 - 1)) t=$3; printf '%s' "${l:0:p}$t${l:p+${#t}}"; }
blank() { printf "%-${1}s" ""; }
mestre() {   # DOC IDENT DATE NUMBER TOTAL_CENTS
    local l; l=$(blank 258)
    l=$(put "$l" 1 "$1"); l=$(put "$l" 70 "$2"); l=$(put "$l" 82 "$3"); l=$(put "$l" 95 "$4")
    l=$(put "$l" 136 "$(printf '%012d' "$5")"); l=$(put "$l" 148 "$(printf '%012d' "$5")"); l=$(put "$l" 160 "000000000000")
    printf '%s\r\n' "$l"
}
item() {     # DOC DESCRIPTION TOTAL_CENTS RATE
    local l; l=$(blank 254)
    l=$(put "$l" 1 "$1"); l=$(put "$l" 60 "$2"); l=$(put "$l" 132 "$(printf '%011d' "$3")")
    l=$(put "$l" 165 "$(printf '%011d' "$3")"); l=$(put "$l" 176 "00000000000"); l=$(put "$l" 209 "$(printf '%04d' "$4")")
    printf '%s\r\n' "$l"
}

sql "INSERT INTO SIS_EMPRESA (ID_EMPRESA, TX_NOME, TX_CNPJ) VALUES (1, 'Empresa', '11.222.333/0001-81');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO, TP_CLIENTE, TX_CPF) VALUES (101, '100001', 'A', '4242', 'F', '111.444.777-35');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO) VALUES (102, '100002', 'B', '4343');"

# --- importar-notas
{ mestre "11144477735" "42-42" 20121005 000012345 10000; mestre "99999999999999" "9999" 20121006 000012346 700; } > "$WORK/M.001"
{ item "00011144477735" "TV" 6000 2500; item "00011144477735" "INTERNET" 4000 2500; item "99999999999999" "PERDIDO" 700 2500; } > "$WORK/I.001"
run "importar" 0 importar-notas "$WORK/M.001" "$WORK/I.001"
has "importar" out "000012345-2012102345-4242"
has "importar" out "   >INTERNET"
has "importar" out "ERRO: 9999"
has "importar" out "   >PERDIDO (não importado: nota não gravada)"
has "importar" out "Valor Geral"
has "importar" out "100,00"
equal "notes" "$(valor 'SELECT COUNT(*) FROM CAB_NOTAS;')" "1"
equal "items" "$(valor 'SELECT COUNT(*) FROM CAB_NOTAS_ITENS;')" "2"
NOTA=$(valor 'SELECT ID_NOTA FROM CAB_NOTAS;')
CD_NOTA=$(valor 'SELECT CD_NOTA FROM CAB_NOTAS;')
equal "number of the month's series" "$CD_NOTA" "$(valor "SELECT CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = 'CAB_NOTAS_1210';")"

{ mestre "" "4242" 20121005 000000001 100; printf 'curta\r\n'; } > "$WORK/M2.001"
: > "$WORK/I2.001"
run "importar linha curta" 1 importar-notas "$WORK/M2.001" "$WORK/I2.001"
contains "importar linha curta" err "M2.001, linha 2"
equal "stored before the stop" "$(valor 'SELECT COUNT(*) FROM CAB_NOTAS;')" "2"
run "importar uso" 2 importar-notas "$WORK/M.001"

# --- nota-chave: 100,00 of base at 25 %
run "nota-chave" 0 nota-chave "$NOTA"
has "nota-chave" out "VL_TOTAL: 100,00"
has "nota-chave" out "VL_BASECALCULO: 100,00"
has "nota-chave" out "VL_ICMS: 25,00"
CHAVE=$(printf '%s' "00011144477735$(printf '%09d' "$((10#$CD_NOTA))")000000010000000000010000000000002500""20121005""11222333000181" |
        md5sum | cut -c1-32 | tr a-f A-F)
has "nota-chave" out "CD_CHAVE: $CHAVE"
run "nota-chave missing" 1 nota-chave 999999

# --- verificar-notas
run "verificar" 0 verificar-notas
contains "verificar" out "item TV inclu"      # the note of the short-line import had no items
has "verificar" out "Fim: todas as notas verificadas"
sql "INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (500, 102, '1', '2012-10-01');
INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) VALUES (501, 500, 'A', 30, 30.00055, 0);
INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) VALUES (502, 500, 'B', 20, 20.0049, 0);
INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) VALUES (503, 500, 'C', 0, 0, 0);"
run "verificar parada" 3 verificar-notas --codigo 100002
has "verificar parada" out "VL_BC"
has "verificar parada" out "Parou em VL_BC: assinante 100002, nota 500"
run "verificar uso" 2 verificar-notas --outra

[ "$failures" -eq 0 ] && echo "all note command checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
