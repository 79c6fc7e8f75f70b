#!/usr/bin/env bash
# End-to-end checks of the tool commands of marrowkite-cli on the private Firebird server:
#   test_cli_tools.sh path/to/marrowkite-cli path/to/schema.sql
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/../support/cli_comum.sh"
cli_banco tools

sql "INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (1, 'C');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, CD_IDENTIFICACAO) VALUES (10, 'O', 'A10', '000000000010');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (20, 'O', 'A20');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (30, 'P', 'P30');
INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO) VALUES (1, 20, 1, '2001-01-01', 'K1');
INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO) VALUES (2, 10, 1, '2001-02-01', '48800999');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (1, 10, '2009-03-05 10:00:00', 'X''1');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (2, 30, '2009-03-05 09:00:00', 'PX');"

# --- renumerar-assinantes: the list, tab-separated in column order; staging; commit
run "abrir" 0 renumerar-assinantes abrir
has "abrir" out "Tabela aberta: 2 registros"
has "abrir" out $'id_cliente\tid_contrato\tcodigo_antigo\tcodigo_novo\tdata_contrato\tcontrato_antigo\tcontrato_novo'
has "abrir" out $'20\t1\tA20\t\t01/01/2001\tK1\t'
run "renumerar" 0 renumerar-assinantes renumerar
has "renumerar" out "Limpando código de cliente novo..."
has "renumerar" out "Renumerando: 100,00%"
equal "renumerar leaves the codes" "$(valor 'SELECT CD_CLIENTE FROM CTR_CLIENTES WHERE ID_CLIENTE = 20;')" "A20"
run "abrir staged" 0 renumerar-assinantes abrir
has "abrir staged" out $'10\t2\tA10\t000002\t01/02/2001\t48800999\t48800999'
run "efetivar" 0 renumerar-assinantes efetivar
has "efetivar" out "Fim do Recadastramento..."
equal "efetivar code" "$(valor 'SELECT CD_CLIENTE FROM CTR_CLIENTES WHERE ID_CLIENTE = 20;')" "000001"
equal "efetivar contract" "$(valor 'SELECT CD_CONTRATO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 1;')" "000001"
equal "identification kept" "$(valor 'SELECT CD_IDENTIFICACAO FROM CTR_CLIENTES WHERE ID_CLIENTE = 10;')" "000000000010"
run "bad step" 2 renumerar-assinantes apagar

# --- renumerar-paralelos and renumerar-novos
run "paralelos" 0 renumerar-paralelos renumerar
run "paralelos efetivar" 0 renumerar-paralelos efetivar
equal "paralelos code" "$(valor 'SELECT CD_CLIENTE FROM CTR_CLIENTES WHERE ID_CLIENTE = 30;')" "100001"
run "novos without code" 2 renumerar-novos renumerar --id-inicial 10
run "novos bad code" 1 renumerar-novos renumerar --id-inicial 10 --codigo x1
run "novos" 0 renumerar-novos renumerar --id-inicial=20 --codigo=1234567
equal "novos code" "$(valor 'SELECT CD_CLIENTE FROM CTR_CLIENTES WHERE ID_CLIENTE = 20;')" "1234567"
equal "novos below" "$(valor 'SELECT CD_CLIENTE FROM CTR_CLIENTES WHERE ID_CLIENTE = 10;')" "000002"

# --- numbers a column cannot hold: refused before any statement, naming the field; nothing changes
antes=$(valor 'SELECT LIST(ID_CLIENTE || CD_CLIENTE) FROM CTR_CLIENTES;')
while IFS='|' read -r nome status trecho args; do
    # shellcheck disable=SC2086
    run "$nome" "$status" $args
    contains "$nome" err "$trecho"
    hasnt "$nome" err "interrompida"
done <<'CASOS'
verificar-enderecos final|1|Código Final: 9999999999 está fora do intervalo|verificar-enderecos --inicial 1 --final 9999999999
ajustar-enderecos inicial|1|Código Inicial: -2147483649 está fora do intervalo|ajustar-enderecos --inicial=-2147483649 --final 1
ajustar-enderecos huge|1|Código Final: 99999999999999999999 está fora do intervalo|ajustar-enderecos --inicial 1 --final 99999999999999999999
renumerar-novos id|1|Código Interno: 2147483648 está fora do intervalo|renumerar-novos abrir --id-inicial 2147483648
renumerar-novos codigo|1|Novo Código: 99999999999 não cabe|renumerar-novos renumerar --id-inicial 1 --codigo 99999999999
nota-chave|2|ID_NOTA: 9999999999 está fora do intervalo|nota-chave 9999999999
mudar-plano|1|tem mais de 10 caracteres|mudar-plano --origem 12345678901 --destino 1
desfazer-reajuste|1|tem mais de 10 caracteres|desfazer-reajuste --plano=12345678901 --data 01/01/2020
CASOS
equal "numbers refused change nothing" "$(valor 'SELECT LIST(ID_CLIENTE || CD_CLIENTE) FROM CTR_CLIENTES;')" "$antes"
# "--opcao=valor" like "--opcao valor"
run "acertar-orvik --fase=" 1 acertar-orvik --fase=3
contains "acertar-orvik --fase=" err "Nada foi alterado."

# --- protocols
run "protocolos" 0 renumerar-protocolos --inicial 05/03/2009 --final 06/03/2009
has "protocolos" out "X'1 - 050320090001 -  - 10 -  -  - 05/03/09 10:00:00"
has "protocolos" out "------------------------------"
equal "parallel call kept" "$(valor 'SELECT CD_PROTOCOLO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 2;')" "PX"
run "protocolos bad date" 1 renumerar-protocolos --inicial 31/02/2009 --final 06/03/2009
run "apagar-protocolo without terminal" 1 apagar-protocolo PX
has "apagar-protocolo without terminal" err "Nada foi apagado."
equal "not deleted" "$(valor 'SELECT COUNT(*) FROM CAB_ATENDIMENTOS;')" "2"
run "apagar-protocolo --sim" 0 --sim apagar-protocolo PX
has "apagar-protocolo --sim" out "PX"
equal "deleted" "$(valor 'SELECT COUNT(*) FROM CAB_ATENDIMENTOS;')" "1"

# --- migration and deletion of the parallel base
run "migrar" 0 migrar-assinantes
has "migrar" out "Fim da operação..."
run "apagar-paralelos without terminal" 1 apagar-paralelos
hasnt "apagar-paralelos without terminal" out "Apagando"
equal "parallel kept" "$(valor "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P';")" "1"
run "apagar-paralelos --sim" 0 apagar-paralelos --sim
has "apagar-paralelos --sim" out "Apagando Assinantes..."
has "apagar-paralelos --sim" out "Fim da Rotina"
hasnt "apagar-paralelos --sim" out "Erro:"
equal "parallel gone" "$(valor "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P';")" "0"

# --- a failure the connection error handler reports makes the run end with status 3
sql "INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (11, 10, '2010-04-07 08:00:00', 'L1');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (12, 10, '2010-04-07 09:00:00', 'L2');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (13, 10, '2010-04-07 10:00:00', 'L3');"
protocolo() { valor "SELECT CD_PROTOCOLO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = $1;"; }
# Another connection changes call 12 and keeps its transaction open.
mkfifo "$WORK/trava"
isql-fb -q -s 1 "$CONN" <"$WORK/trava" >"$WORK/trava.out" 2>&1 &
exec 9>"$WORK/trava"
echo "UPDATE CAB_ATENDIMENTOS SET TP_CHAMADO = 'Z' WHERE ID_ATENDIMENTO = 12;" >&9
travado() {   # a change of call 12 without waiting fails with a conflict
    local saida
    saida=$(printf 'SET TRANSACTION NO WAIT;\nUPDATE CAB_ATENDIMENTOS SET TP_CHAMADO = TP_CHAMADO WHERE ID_ATENDIMENTO = 12;\nROLLBACK;\n' |
        isql-fb -q -s 1 "$CONN" 2>&1)
    [[ $saida == *deadlock* ]]
}
for _ in $(seq 200); do travado && break; sleep 0.05; done
travado || fail "the other connection holds no lock on call 12"
run "protocolos with a locked call" 3 renumerar-protocolos --inicial 07/04/2010 --final 07/04/2010
grep -qxF "1 operação falhou no banco de dados; veja as mensagens acima e o log em $WORK/log/." "$WORK/err" ||
    { fail "locked call: no count of failed operations on stderr"; sed 's/^/    err: /' "$WORK/err"; }
echo "ROLLBACK;" >&9
exec 9>&-
wait
equal "locked call kept" "$(protocolo 12)" "L2"
equal "call before renumbered" "$(protocolo 11)" "070420100001"
equal "call after renumbered" "$(protocolo 13)" "070420100003"
run "protocolos once released" 0 renumerar-protocolos --inicial 07/04/2010 --final 07/04/2010
equal "released call renumbered" "$(protocolo 12)" "070420100002"
hasnt "protocolos once released" err "falh"
# --- CABLE initialisation, adjustment undo, change of plan, billing addresses
sql "DELETE FROM CTR_PLANOCONTAS; DELETE FROM CTR_CONFIGURACAO;"
run "inicializar" 0 inicializar-cable
has "inicializar" out "A inicialização do banco de dados foi concluida com sucesso."
equal "inicializar accounts" "$(valor 'SELECT COUNT(*) || MIN(ID_PLANOCONTA) FROM CTR_PLANOCONTAS;')" "69500001"
run "inicializar again" 0 inicializar-cable
equal "nothing more" "$(valor 'SELECT COUNT(*) FROM CTR_PLANOCONTAS;')" "69"
run "inicializar --sem-verificar" 3 inicializar-cable --sem-verificar
grep -qF "69 das 69 contas do plano de contas não foram criadas." "$WORK/err" || fail "inicializar --sem-verificar: no warning"
run "inicializar bad option" 2 inicializar-cable --verificar

sql "INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TX_DESCRICAO) VALUES (7, 'P1', 'TV 1');
INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TX_DESCRICAO) VALUES (8, 'P2', 'TV 2');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, TX_ENDERECO, NR_NUMERO, TX_COB_ENDERECO, TP_COB_PRINCIPAL)
  VALUES (40, 'O', 'E40', 'RUA A', 5, 'RUA A, 5 ', 'N');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, TX_ENDERECO, NR_NUMERO, TX_COB_ENDERECO, TP_COB_PRINCIPAL)
  VALUES (41, 'O', 'E41', 'RUA B', 6, 'AVENIDA DOS BANDEIRANTES DO SUL, 1500 0', 'N');
INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_REAJUSTE, VL_MENSALIDADE) VALUES (9, 40, 7, '2024-03-01', 1110);
INSERT INTO CAB_CONTRATOS_REAJUSTES (ID_ITEM, ID_CONTRATO, DT_REAJUSTE, VL_MENSALIDADE) VALUES (1, 9, '2023-03-01', 1000);"
run "desfazer unknown plan" 1 desfazer-reajuste --plano XX --data 01/03/2024
has "desfazer unknown plan" err "Marrowkite: Nenhum plano tem o código XX."
run "desfazer" 0 desfazer-reajuste --plano P1 --data 01/03/2024
has "desfazer" out "000040 - Vlr.Anterior: 1.000,00 - Vlr.Atual: 1.110,00"
has "desfazer" out "Quantidade: 1"
equal "desfazer restored" "$(valor 'SELECT CAST(VL_MENSALIDADE AS INTEGER) FROM CAB_CONTRATOS WHERE ID_CONTRATO = 9;')" "1000"
equal "desfazer history" "$(valor 'SELECT COUNT(*) FROM CAB_CONTRATOS_REAJUSTES;')" "0"
run "desfazer without date" 2 desfazer-reajuste --plano P1
run "mudar unknown plan" 1 mudar-plano --origem P1 --destino P9
equal "mudar nothing" "$(valor 'SELECT ID_PLANO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 9;')" "7"
run "mudar" 0 mudar-plano --origem P1 --destino P2
has "mudar" out "Assinantes: 1"
has "mudar" out "40"
equal "mudar moved" "$(valor 'SELECT ID_PLANO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 9;')" "8"

run "verificar-enderecos" 0 verificar-enderecos --inicial 40 --final 41
has "verificar-enderecos" out "E41 - AVENIDA DOS BANDEIRANTES DO SUL, 1500 0"
hasnt "verificar-enderecos" out "E40"
run "ajustar-enderecos" 0 ajustar-enderecos --inicial 40 --final 41
has "ajustar-enderecos" out "Selecionando os clientes"
has "ajustar-enderecos" out "E41"
has "ajustar-enderecos" out "Verificando: 100,00%"
equal "ajustar flag" "$(valor "SELECT TP_COB_PRINCIPAL || '|' || TX_COB_ENDERECO FROM CTR_CLIENTES WHERE ID_CLIENTE = 40;")" "S|RUA A"
equal "ajustar trailing 0" "$(valor 'SELECT TX_COB_ENDERECO FROM CTR_CLIENTES WHERE ID_CLIENTE = 41;')" "AVENIDA DOS BANDEIRANTES DO SUL, 1500"
run "ajustar bad bound" 1 ajustar-enderecos --inicial x --final 41
run "ajustar without bound" 2 ajustar-enderecos --inicial 1
# --- renumerar-unibanco20: only 18-character slip numbers change
sql "INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, CD_CREDITO, TP_SITUACAO) VALUES (901, '409123456000112345', 'A');
INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, CD_CREDITO, TP_SITUACAO) VALUES (902, '40912345600011234', 'A');
INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, CD_CREDITO, TP_SITUACAO) VALUES (903, '409 23456 001 2 45', 'A');"
run "unibanco20" 0 renumerar-unibanco20
has "unibanco20" out "Abrindo a tabela de recebimentos..."
has "unibanco20" out "Renumerando: 100,00%"
equal "unibanco20 18" "$(valor 'SELECT CD_CREDITO FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = 901;')" "12345600012345"
equal "unibanco20 17" "$(valor 'SELECT CD_CREDITO FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = 902;')" "40912345600011234"
equal "unibanco20 blanks" "$(valor "SELECT '[' || CD_CREDITO || ']' FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = 903;")" "[ 23456000 2 45]"
run "unibanco20 argument" 2 renumerar-unibanco20 x

# --- acertar-datas-atendimentos
sql "INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO, DT_AGENDAMENTO) VALUES (901, 10, 'E', '2009-03-05 10:00:00', '2009-03-06 08:00:00');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO) VALUES (902, 10, 'A', '2009-03-05 10:00:00');"
run "datas" 0 acertar-datas-atendimentos
equal "datas scheduled" "$(valor 'SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 901 AND DT_ATENDIMENTO = DT_AGENDAMENTO;')" "1"
equal "datas other situation" "$(valor 'SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 902 AND DT_ATENDIMENTO IS NULL;')" "1"

# --- acertar-orvik: asks first (--sim answers), final text, failures listed with exit 3
sql "INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (9, 'O', 'T9');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (1462, 'O', 'C1462');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (1463, 'O', 'C1463');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (1465, 'O', 'C1465');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE) VALUES (1462, 1462);
INSERT INTO CAB_ORDENS (ID_ORDEM, ID_CLIENTE) VALUES (1462, 1462);
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE) VALUES (1465, 1465);"
run "orvik without terminal" 1 acertar-orvik --fase 3
contains "orvik without terminal" err "Fase 3"
has "orvik without terminal" err "Nada foi alterado."
equal "orvik not run" "$(valor 'SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1462;')" "1462"
run "orvik --sim" 0 acertar-orvik --fase 3 --sim
contains "orvik --sim" err "FIM DA EXECUÇÃO - FASE 3"
equal "orvik call" "$(valor 'SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1462;')" "1463"
equal "orvik order" "$(valor 'SELECT ID_CLIENTE FROM CAB_ORDENS WHERE ID_ORDEM = 1462;')" "1463"
equal "orvik chain" "$(valor 'SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1465;')" "1462"
sql "DELETE FROM CTR_CLIENTES WHERE ID_CLIENTE = 9;"
run "orvik failure" 3 --sim acertar-orvik --fase 3
contains "orvik failure" err "FIM DA EXECUÇÃO - FASE 3"
contains "orvik failure" err "não foi concluída corretamente"
contains "orvik failure" err "Erro: update cab_atendimentos set id_cliente=9 where id_cliente=1462 - "
equal "orvik after failure" "$(valor 'SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1462;')" "1465"
run "orvik bad phase" 2 acertar-orvik --fase 6
run "orvik no phase" 2 acertar-orvik

[ "$failures" -eq 0 ] && echo "all tool command checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
