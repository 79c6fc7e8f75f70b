#!/usr/bin/env bash
# End-to-end checks of --simular and of the cancel (SIGINT / SIGTERM) of marrowkite-cli on the
# private Firebird server:
#   test_cli_simular.sh path/to/marrowkite-cli path/to/schema.sql
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
source "$(dirname "$(realpath "$0")")/../support/cli_comum.sh"
cli_banco simular

# Every row of every user table, one line a row prefixed by its table, in a fixed order (one isql run).
fotografia() {
    if [ -z "${TABELAS:-}" ]; then
        TABELAS=$(printf 'SET HEADING OFF;\nSELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1;\n' |
            isql-fb -q -s 1 -ch UTF8 "$CONN")
    fi
    local t
    { echo 'SET HEADING OFF;'; for t in $TABELAS; do echo "SELECT '$t', T.* FROM $t T;"; done; } > "$WORK/foto.sql"
    isql-fb -q -s 1 -ch UTF8 "$CONN" -i "$WORK/foto.sql" | sed '/^$/d' | sort
}
# The output without the progress lines, which are printed at most once a second.
sem_progresso() { grep -vE '([0-9],[0-9]{2}%|: [0-9]+ de [0-9]+)$' "$1"; }

# simulacao NAME STATUS ARGS...: --simular leaves every table and the staging folder as they were,
# prints what the real run prints (stdout and stderr) and then the summary; then the real run,
# with the same status, changes rows.
simulacao() {
    local name=$1 expected=$2; shift 2
    local antes depois dados
    antes=$(fotografia)
    dados=$(ls -lR "$WORK/dados" 2>/dev/null; cat "$WORK"/dados/* 2>/dev/null)
    run "$name --simular" "$expected" --simular "$@"
    cp "$WORK/out" "$WORK/sim.out"; cp "$WORK/err" "$WORK/sim.err"
    depois=$(fotografia)
    [ "$antes" = "$depois" ] || { fail "$name: --simular changed the database"; diff <(echo "$antes") <(echo "$depois") | head -20; }
    [ "$dados" = "$(ls -lR "$WORK/dados" 2>/dev/null; cat "$WORK"/dados/* 2>/dev/null)" ] ||
        fail "$name: --simular touched the staging folder"
    grep -qxF "Simulação: nenhuma alteração foi gravada." "$WORK/sim.out" || fail "$name: no summary"
    run "$name" "$expected" "$@"
    if [ -n "${SO_ARQUIVO:-}" ]; then   # a step that only stages new numbers in its file
        [ "$dados" != "$(ls -lR "$WORK/dados" 2>/dev/null; cat "$WORK"/dados/* 2>/dev/null)" ] ||
            fail "$name: the real run staged nothing"
    else
        [ "$(fotografia)" != "$antes" ] || fail "$name: the real run changed nothing"
    fi
    local linhas
    linhas=$(sem_progresso "$WORK/out" | wc -l)
    diff <(sem_progresso "$WORK/out") <(sem_progresso "$WORK/sim.out" | head -n "$linhas") >/dev/null ||
        { fail "$name: the simulation does not print what the real run prints"; diff <(sem_progresso "$WORK/out") <(sem_progresso "$WORK/sim.out"); }
    [ "$(sem_progresso "$WORK/sim.out" | sed -n "$((linhas + 1))p")" = "Simulação: nenhuma alteração foi gravada." ] ||
        fail "$name: the summary does not follow the real lines"
    diff "$WORK/err" "$WORK/sim.err" >/dev/null || { fail "$name: stderr differs"; diff "$WORK/err" "$WORK/sim.err"; }
}

sql "INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (1, 'P1', 'TV 1', 'C');
INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (2, 'P2', 'TV 2', 'C');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, TX_ENDERECO, NR_NUMERO, TX_COB_ENDERECO, TP_COB_PRINCIPAL)
  VALUES (10, 'O', 'A10', 'RUA A', 5, 'RUA A, 5 ', 'N');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (20, 'O', 'A20');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (30, 'P', 'P30');
INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (100005, 'P', 'N5');
INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO, DT_REAJUSTE, VL_MENSALIDADE) VALUES (1, 20, 1, '2001-01-01', 'K1', '2024-03-01', 1110);
INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO) VALUES (2, 10, 1, '2001-02-01', 'K2');
INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, DT_CONTRATO, CD_CONTRATO) VALUES (3, 10, 1, '2001-03-01', 'K3');
INSERT INTO CAB_CONTRATOS_REAJUSTES (ID_ITEM, ID_CONTRATO, DT_REAJUSTE, VL_MENSALIDADE) VALUES (1, 1, '2023-03-01', 1000);
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO, TP_SITUACAO, DT_AGENDAMENTO) VALUES (1, 10, '2009-03-05 10:00:00', 'X1', 'E', '2009-03-06 08:00:00');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (2, 20, '2009-03-05 09:00:00', 'X2');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, DT_TERMINO, CD_PROTOCOLO) VALUES (3, 100005, '2008-11-02 09:00:00', '2008-11-03 09:00:00', 'X3');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (4, 20, '2009-04-05 09:00:00', 'DEL');
INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, CD_CREDITO, TP_SITUACAO) VALUES (901, '409123456000112345', 'A');"

# the start-up's own work on a new database (base rows, dates of the contracts) done once
run "start-up" 0 info

# --- every writing command
simulacao "protocolos" 0 renumerar-protocolos --inicial 05/03/2009 --final 05/03/2009
simulacao "datas" 0 acertar-datas-atendimentos
simulacao "desfazer" 0 desfazer-reajuste --plano P1 --data 01/03/2024
simulacao "mudar" 0 mudar-plano --origem P1 --destino P2
simulacao "enderecos" 0 ajustar-enderecos --inicial 10 --final 20
simulacao "unibanco20" 0 renumerar-unibanco20
simulacao "novos" 0 renumerar-novos renumerar --id-inicial 20 --codigo 7000
SO_ARQUIVO=1 simulacao "assinantes renumerar" 0 renumerar-assinantes renumerar
simulacao "assinantes efetivar" 0 renumerar-assinantes efetivar
SO_ARQUIVO=1 simulacao "paralelos" 0 renumerar-paralelos renumerar
simulacao "paralelos efetivar" 0 renumerar-paralelos efetivar
printf 'ID_PLANO\tCD_PLANO\tTX_DESCRICAO\r\n3\tP3\tTres\r\n4\tP4\tQuatro\r\n' > "$WORK/p.txt"
simulacao "planilha" 0 importar-planilha --sql "SELECT ID_PLANO, CD_PLANO, TX_DESCRICAO FROM CAB_PLANOS" --adicionar "$WORK/p.txt"
simulacao "apagar-protocolo" 0 --sim apagar-protocolo DEL
simulacao "orvik" 0 --sim acertar-orvik --fase 1
sql "DELETE FROM CTR_PLANOCONTAS; DELETE FROM CTR_CONFIGURACAO;"
simulacao "inicializar" 0 inicializar-cable
simulacao "migrar" 0 migrar-assinantes
sql "INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (31, 'P', 'P31');"
simulacao "apagar-paralelos" 0 --sim apagar-paralelos
run "simulation of a command that only reads" 0 --simular info
hasnt "simulation of a command that only reads" out "Simulação"

# --- no backup before a simulation
run "backup not offered" 0 --simular --backup renumerar-protocolos --inicial 05/03/2009 --final 05/03/2009
[ ! -d "$WORK/backup" ] || fail "a backup was taken before a simulation"

# --- a lock held by another connection: reported in the simulation as in the real run (status 3)
sql "INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (11, 10, '2010-04-07 08:00:00', 'L1');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (12, 10, '2010-04-07 09:00:00', 'L2');"
mkfifo "$WORK/trava"
isql-fb -q -s 1 "$CONN" <"$WORK/trava" >"$WORK/trava.out" 2>&1 &
exec 9>"$WORK/trava"
echo "UPDATE CAB_ATENDIMENTOS SET TP_CHAMADO = 'Z' WHERE ID_ATENDIMENTO = 12;" >&9
travado() {
    local saida
    saida=$(printf 'SET TRANSACTION NO WAIT;\nUPDATE CAB_ATENDIMENTOS SET TP_CHAMADO = TP_CHAMADO WHERE ID_ATENDIMENTO = 12;\nROLLBACK;\n' |
        isql-fb -q -s 1 "$CONN" 2>&1)
    [[ $saida == *deadlock* ]]
}
for _ in $(seq 200); do travado && break; sleep 0.05; done
travado || fail "the other connection holds no lock on call 12"
simulacao "locked call" 3 renumerar-protocolos --inicial 07/04/2010 --final 07/04/2010
contains "locked call" err "1 operação falhou no banco de dados"
echo "ROLLBACK;" >&9
exec 9>&-
wait

# --- cancel: SIGINT after k rows keeps exactly the first k rows, status 130
sql "INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (21, 10, '2011-05-02 08:00:00', 'C1');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (22, 10, '2011-05-02 09:00:00', 'C2');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) VALUES (23, 10, '2011-05-02 10:00:00', 'C3');"
protocolos() {
    valor "SELECT A.CD_PROTOCOLO || ',' || B.CD_PROTOCOLO || ',' || C.CD_PROTOCOLO FROM CAB_ATENDIMENTOS A, CAB_ATENDIMENTOS B, CAB_ATENDIMENTOS C WHERE A.ID_ATENDIMENTO = 21 AND B.ID_ATENDIMENTO = 22 AND C.ID_ATENDIMENTO = 23;"
}
MARROWKITE_TESTE_SINAL_APOS=2 run "walk cancelled" 130 renumerar-protocolos --inicial 02/05/2011 --final 02/05/2011
has "walk cancelled" out "Cancelado pelo usuário após 2 de 3"
has "walk cancelled" err "Cancelado pelo usuário: o comando não foi concluído."
equal "walk cancelled rows" "$(protocolos)" "020520110001,020520110002,C3"
sql "UPDATE CAB_ATENDIMENTOS SET CD_PROTOCOLO = 'C1' WHERE ID_ATENDIMENTO = 21;
UPDATE CAB_ATENDIMENTOS SET CD_PROTOCOLO = 'C2' WHERE ID_ATENDIMENTO = 22;"
MARROWKITE_TESTE_SINAL_APOS=1 run "simulation cancelled" 130 --simular renumerar-protocolos --inicial 02/05/2011 --final 02/05/2011
has "simulation cancelled" out "Cancelado pelo usuário após 1 de 3"
has "simulation cancelled" out "Simulação: nenhuma alteração foi gravada."
equal "simulation cancelled rows" "$(protocolos)" "C1,C2,C3"

printf 'ID_PLANO\tCD_PLANO\r\n5\tP5\r\n6\tP6\r\n7\tP7\r\n' > "$WORK/q.txt"
MARROWKITE_TESTE_SINAL_APOS=1 run "import cancelled" 130 importar-planilha --sql "SELECT ID_PLANO, CD_PLANO FROM CAB_PLANOS" --adicionar "$WORK/q.txt"
has "import cancelled" out "Cancelado pelo usuário após 1 de 3"
equal "import cancelled rows" "$(valor "SELECT COUNT(*) || '/' || MIN(ID_PLANO) FROM CAB_PLANOS WHERE ID_PLANO >= 5;")" "1/5"

sql "DELETE FROM CTR_PLANOCONTAS; DELETE FROM CTR_CONFIGURACAO;
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO, DT_AGENDAMENTO) VALUES (31, 10, 'E', '2009-03-05 10:00:00', '2009-03-06 08:00:00');
INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO) VALUES (32, 10, 'E', '2009-03-05 10:00:00');"
MARROWKITE_TESTE_SINAL_APOS=1 run "fixed statements cancelled" 130 acertar-datas-atendimentos
has "fixed statements cancelled" out "Cancelado pelo usuário após 1 de 2"
equal "first statement ran" "$(valor 'SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 31 AND DT_ATENDIMENTO IS NOT NULL;')" "1"
equal "second did not" "$(valor 'SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 32 AND DT_ATENDIMENTO IS NULL;')" "1"

[ "$failures" -eq 0 ] && echo "all simulation and cancel checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
