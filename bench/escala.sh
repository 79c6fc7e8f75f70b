#!/usr/bin/env bash
# Every tool that walks a table, on demonstration databases of two sizes, through marrowkite-cli:
# time, time per row, peak resident memory, and the ratio of the time per row of the larger size to
# that of the smaller one.
#   bench/escala.sh [BUILD_DIR] [TAMANHOS]     (defaults: build, "40000 400000")
#   ESCALA_FERRAMENTAS="verificar-notas importar-notas ..." bench/escala.sh   only these tools
#   ESCALA_LINHAS_PLANILHA=N     rows of the workbook and text file imported (default 100000)
#   ESCALA_NOTAS=N               notes of the delivery imported (default: a tenth of the subscribers)
#   ESCALA_LIMITE=N              renumerar-unibanco20 stops after N rows (as a user's cancel would), for a
#                                base where the whole walk takes hours
# renumerar-protocolos renumbers the last twelve months of calls (16/03/2023 to 15/03/2024): it reads
# the calls of every day of its range on its own, so the days of a range count as much as its calls.
# "isql-atendimentos" and "isql-texto" are isql-fb running the statements of the two imports, each
# with its COMMIT, on a copy of their own. "inicio" is the start-up of the windowed program to its
# main window (offscreen, the access dialog answered by MARROWKITE_AUTOTESTE): the best of five
# runs, with the subscribers as its rows.
# The demonstration databases (marrowkite-demodata --notas, reference date 15/03/2024) are made once
# and kept as $MK_FB_DBDIR/mk_escala_modelo_<N>.fdb (ESCALA_REFAZER=1 makes them again); every tool
# runs on its own copy. Needs the private server (scripts/firebird start) and the targets
# marrowkite-cli, marrowkite-demodata, convenio115-bench and xls-gerador.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
TAMANHOS=${2:-"40000 400000"}
CLI=$BUILD/marrowkite-cli
DEMO=$BUILD/demo/marrowkite-demodata
[ -x "$DEMO" ] || DEMO=$BUILD/marrowkite-demodata
GERADOR=$BUILD/bench/convenio115-bench
XLS=$BUILD/bench/xls-gerador
for f in "$CLI" "$DEMO" "$GERADOR" "$XLS"; do [ -x "$f" ] || { echo "missing $f" >&2; exit 1; }; done
FERRAMENTAS=${ESCALA_FERRAMENTAS:-"verificar-notas importar-notas ajustar-enderecos verificar-enderecos
  renumerar-assinantes-2 renumerar-assinantes-3 renumerar-paralelos-2 renumerar-paralelos-3 apagar-paralelos
  renumerar-protocolos migrar-assinantes renumerar-unibanco20 importar-atendimentos isql-atendimentos importar-texto
  isql-texto inicio"}
LINHAS_PLANILHA=${ESCALA_LINHAS_PLANILHA:-100000}
JANELA=$BUILD/marrowkite

eval "$("$ROOT/scripts/firebird" env)"
export ISC_USER=SYSDBA ISC_PASSWORD=$MK_FB_PASSWORD LC_ALL=C.UTF-8
export MARROWKITE_NAO_AJUSTAR_RELOGIO=1 MARROWKITE_DB_PASSWORD=$MK_FB_PASSWORD MARROWKITE_ADMIN_PASSWORD=Adm-2024
export MARROWKITE_CODIGO_ACESSO_1=13572468
unset MARROWKITE_CONF MARROWKITE_SENHA
WORK=$(mktemp -d)
export MARROWKITE_SUITE_INI=$WORK/quintavelor.ini MARROWKITE_DATA_DIR=$WORK/dados
COPIA=$MK_FB_DBDIR/mk_escala_copia_$$.fdb
limpar() {
    echo "DROP DATABASE;" | isql-fb -q "$MK_FB_HOST:$COPIA" >/dev/null 2>&1 || rm -f "$COPIA"
    rm -rf "$WORK"
}
trap limpar EXIT
printf '[Dados]\r\nDir=%s\r\n[Sistema]\r\nAjustarDataHora=0\r\n' "$MK_FB_HOST:$COPIA" > "$WORK/sistema.ini"
echo 13572468 > "$WORK/senha"

valor() { printf 'SET LIST ON;\n%s\n' "$1" | isql-fb -q -s 1 "$MK_FB_HOST:$COPIA" | awk 'NF { print $2; exit }'; }

modelo() {   # N: the template database of N subscribers, made when missing
    local n=$1 arq=$MK_FB_DBDIR/mk_escala_modelo_$1.fdb
    if [ -s "$arq" ] && [ -z "${ESCALA_REFAZER:-}" ]; then echo "$arq"; return; fi
    rm -f "$arq"
    "$DEMO" --assinantes "$n" --notas --data 15/03/2024 --saida "$WORK/demo.sql" >&2
    printf "SET SQL DIALECT 1;\nCREATE DATABASE '%s' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n" \
        "$MK_FB_HOST:$arq" | isql-fb -q
    isql-fb -q -bail -s 1 -ch WIN1252 "$MK_FB_HOST:$arq" -i "$ROOT/db/schema.sql" >/dev/null
    isql-fb -q -bail -s 1 -ch WIN1252 "$MK_FB_HOST:$arq" -i "$WORK/demo.sql" >/dev/null
    rm -f "$WORK/demo.sql"
    echo "$arq"
}

# A fresh copy of the template for each tool (the server has detached from the template by then).
copiar() { rm -f "$COPIA"; cp -p "$1" "$COPIA"; }

# cli ARGS...: the command on the copy; its time (s) in T and its peak resident memory (KiB) in RSS.
# With PARAR_APOS=N the command is cancelled after N rows (exit status 130 is then its success).
cli() {
    local t0 t1 st=0
    t0=$(date +%s.%N)
    ( cd "$WORK" && MARROWKITE_TESTE_SINAL_APOS=${PARAR_APOS:-0} \
        /usr/bin/time -f '%M' -o "$WORK/rss" "$CLI" --dir "$WORK" --senha "@$WORK/senha" --sim "$@" ) \
        >"$WORK/out" 2>"$WORK/err" || st=$?
    if [ "$st" != 0 ] && ! { [ -n "${PARAR_APOS:-}" ] && [ "$st" = 130 ]; }; then
        echo "$* falhou:" >&2; tail -n 5 "$WORK/out" "$WORK/err" >&2; return 1
    fi
    t1=$(date +%s.%N)
    T=$(echo "$t1 - $t0" | bc -l)
    RSS=$(tail -1 "$WORK/rss")
}

# planilhas N: the workbook and text file of calls, for the subscribers of the main base (identifiers
# 1 to their number), made once per size.
planilhas() {
    [ -s "$WORK/a_$1.xls" ] && return
    "$XLS" --atendimentos "$LINHAS_PLANILHA" "$(valor "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'O';")" \
        "$WORK/a_$1.xls" "$WORK/a_$1.txt" "$WORK/a_$1.sql" >/dev/null
    # the text import issues only the INSERT of each row
    awk '/^UPDATE SIS_CODIGOS/ { pula = 2 } pula > 0 { pula--; next } { print }' "$WORK/a_$1.sql" > "$WORK/i_$1.sql"
}

# isql FILE: isql-fb runs the statements of FILE on the copy (each followed by its COMMIT)
isql() {
    local t0 t1
    t0=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$WORK/rss" isql-fb -q -s 1 -ch WIN1252 "$MK_FB_HOST:$COPIA" -i "$1" >/dev/null 2>"$WORK/err"
    t1=$(date +%s.%N)
    [ ! -s "$WORK/err" ] || { echo "isql-fb: $(head -3 "$WORK/err")" >&2; return 1; }
    T=$(echo "$t1 - $t0" | bc -l)
    RSS=$(tail -1 "$WORK/rss")
}

# completa ROWS: the import just run added every row
completa() {
    grep -Eq "^Adicionados \.* $1\$" "$WORK/out" || { echo "importação incompleta:" >&2; tail -n 8 "$WORK/out" >&2; return 1; }
}

# limitado ARGS...: cli, stopped after ESCALA_LIMITE rows when that is set and below $linhas (which
# then becomes the limit); a stopped run must say it stopped there.
limitado() {
    if [ -z "${ESCALA_LIMITE:-}" ] || [ "$ESCALA_LIMITE" -ge "$linhas" ]; then cli "$@"; return; fi
    PARAR_APOS=$ESCALA_LIMITE cli "$@" || return 1
    grep -q "Cancelado pelo usuário após $ESCALA_LIMITE de" "$WORK/out" "$WORK/err" ||
        { echo "$1: não parou após $ESCALA_LIMITE linhas" >&2; tail -n 5 "$WORK/out" "$WORK/err" >&2; return 1; }
    linhas=$ESCALA_LIMITE
}

# medir N TOOL: prints "TOOL N ROWS TIME RSS"
medir() {
    local n=$1 f=$2 modelo=$3 linhas
    copiar "$modelo"
    case "$f" in
    verificar-notas)
        linhas=$(valor "SELECT COUNT(*) FROM CAB_NOTAS;")
        cli verificar-notas --codigo 000000 ;;
    importar-notas)
        linhas=${ESCALA_NOTAS:-$((n / 10))}
        rm -rf "$WORK/entrega"
        "$GERADOR" gerar "$WORK/entrega" "$linhas" 3 --ano 2012 --mes 10 --icms-exato --sem-controle >/dev/null
        cli importar-notas "$(ls "$WORK"/entrega/*NM.001)" "$(ls "$WORK"/entrega/*NI.001)" ;;
    ajustar-enderecos | verificar-enderecos)
        linhas=$(valor "SELECT COUNT(*) FROM CTR_CLIENTES;")
        cli "$f" --inicial 1 --final 999999999 ;;
    renumerar-assinantes-2 | renumerar-paralelos-2)
        linhas=$(valor "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = '$([ "${f%-2}" = renumerar-assinantes ] && echo O || echo P)';")
        cli "${f%-2}" renumerar ;;
    renumerar-assinantes-3 | renumerar-paralelos-3)
        linhas=$(valor "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = '$([ "${f%-3}" = renumerar-assinantes ] && echo O || echo P)';")
        cli "${f%-3}" renumerar >/dev/null
        cli "${f%-3}" efetivar ;;
    apagar-paralelos)
        linhas=$(valor "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P';")
        cli apagar-paralelos ;;
    renumerar-protocolos)
        linhas=$(valor "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE DT_INICIO >= '16-MAR-2023' AND DT_INICIO < '16-MAR-2024'
            AND ID_CLIENTE IN (SELECT ID_CLIENTE FROM CTR_CLIENTES WHERE TP_CADASTRO <> 'P');")
        cli renumerar-protocolos --inicial 16/03/2023 --final 15/03/2024 ;;
    migrar-assinantes)   # the rows are the subscribers it renumbers (identifiers from 100000 up)
        cli migrar-assinantes || return 1
        linhas=$(sed -n 's/.*Migração concluída: \([0-9]*\) assinante.*/\1/p' "$WORK/out" | tail -1)
        [ -n "$linhas" ] || linhas=0 ;;
    renumerar-unibanco20)
        linhas=$(valor "SELECT COUNT(*) FROM CTR_RECEBIMENTOS;")
        limitado renumerar-unibanco20 ;;
    importar-atendimentos)
        linhas=$LINHAS_PLANILHA
        planilhas "$n"
        cli importar-atendimentos "$WORK/a_$n.xls"
        completa "$linhas" || return 1 ;;
    importar-texto)
        linhas=$LINHAS_PLANILHA
        planilhas "$n"
        cli importar-planilha --sql "SELECT * FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO >= 100000000" --adicionar \
            "$WORK/a_$n.txt"
        completa "$linhas" || return 1 ;;
    isql-atendimentos | isql-texto)   # the statements of the two imports, beside them
        linhas=$LINHAS_PLANILHA
        planilhas "$n"
        if [ "$f" = isql-texto ]; then isql "$WORK/i_$n.sql" || return 1; else isql "$WORK/a_$n.sql" || return 1; fi ;;
    inicio)
        linhas=$(valor "SELECT COUNT(*) FROM CTR_CLIENTES;")
        cp "$JANELA" "$WORK/marrowkite"
        printf '[Sistema]\r\nSenha=13572468\r\n' > "$MARROWKITE_SUITE_INI"   # the code the access dialog shows
        chmod 600 "$MARROWKITE_SUITE_INI"
        local melhor="" t0 t1 i
        for i in 1 2 3 4 5; do
            t0=$(date +%s.%N)
            ( cd "$WORK" && MARROWKITE_AUTOTESTE=1 QT_QPA_PLATFORM=offscreen MARROWKITE_CONF=$WORK/marrowkite.conf \
                /usr/bin/time -f '%M' -o "$WORK/rss" ./marrowkite ) >"$WORK/out" 2>"$WORK/err" ||
                { echo "inicio falhou:" >&2; tail -n 5 "$WORK/out" "$WORK/err" >&2; return 1; }
            grep -q "^janela principal: " "$WORK/out" || { echo "inicio: a janela principal não abriu" >&2; return 1; }
            t1=$(date +%s.%N)
            T=$(echo "$t1 - $t0" | bc -l)
            if [ -z "$melhor" ] || [ "$(echo "$T < $melhor" | bc -l)" = 1 ]; then melhor=$T; RSS=$(tail -1 "$WORK/rss"); fi
        done
        T=$melhor ;;
    *) echo "ferramenta desconhecida: $f" >&2; return 1 ;;
    esac
    echo "$f $n $linhas $T $RSS"
}

: > "$WORK/medidas"
for n in $TAMANHOS; do
    echo "--- $n assinantes" >&2
    m=$(modelo "$n")
    for f in $FERRAMENTAS; do
        if r=$(medir "$n" "$f" "$m"); then
            echo "$r" | tee -a "$WORK/medidas" >&2
        else
            echo "$f $n falhou" >&2
        fi
    done
done

# One table: per tool and size, then the ratio of the per-row times of the largest and smallest size.
awk -v tamanhos="$TAMANHOS" '
    BEGIN { k = split(tamanhos, ts, " "); menor = ts[1]; maior = ts[k] }
    { f[$1] = 1; linhas[$1, $2] = $3; tempo[$1, $2] = $4; rss[$1, $2] = $5; ordem[++o] = $1 }
    END {
        printf "%-24s %8s %9s %10s %12s %10s %9s\n", "ferramenta", "base", "linhas", "tempo (s)", "ms/linha", "RSS (MB)", "razão"
        for (i = 1; i <= o; i++) {
            t = ordem[i]; if (visto[t]++) continue
            for (j = 1; j <= k; j++) {
                n = ts[j]; if (!((t, n) in tempo)) continue
                pl = linhas[t, n] > 0 ? 1000 * tempo[t, n] / linhas[t, n] : 0
                razao = ""
                if (n == maior && k > 1 && ((t, menor) in tempo) && linhas[t, menor] > 0 && tempo[t, menor] > 0)
                    razao = sprintf("%.2f", pl / (1000 * tempo[t, menor] / linhas[t, menor]))
                printf "%-24s %8d %9d %10.2f %12.4f %10.1f %9s\n", t, n, linhas[t, n], tempo[t, n], pl, rss[t, n] / 1024, razao
            }
        }
        for (j = 1; j <= k; j++) {
            n = ts[j]
            if (((("importar-texto", n) in tempo) && (("isql-texto", n) in tempo)) && tempo["isql-texto", n] > 0)
                printf "importar-texto / isql, %d: %.2f\n", n, tempo["importar-texto", n] / tempo["isql-texto", n]
            if (((("importar-atendimentos", n) in tempo) && (("isql-atendimentos", n) in tempo)) && tempo["isql-atendimentos", n] > 0)
                printf "importar-atendimentos / isql, %d: %.2f\n", n, tempo["importar-atendimentos", n] / tempo["isql-atendimentos", n]
        }
    }' "$WORK/medidas"
