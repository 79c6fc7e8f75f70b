#!/usr/bin/env bash
# The generated manual pages and completion, the desktop entry and the metainfo.
#   test_documentos.sh MARROWKITE_CLI PASTA_DOCUMENTOS PASTA_PACOTE [MARROWKITE]
CLI=$(realpath "$1") DOCS=$(realpath "$2") PACOTE=$(realpath "$3") GUI=${4:+$(realpath "$4")}
. "$(dirname "$0")/../support/cli_comum.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8

# --- version: both spellings, both programs, the same number
"$CLI" --versao >"$WORK/versao" 2>&1; equal "--versao status" "$?" 0
versao=$(sed -n 's/^marrowkite-cli \([0-9][0-9.]*\)$/\1/p' "$WORK/versao")
[ -n "$versao" ] || fail "--versao printed '$(cat "$WORK/versao")'"
"$CLI" --version >"$WORK/version" 2>&1
has "--version" version "marrowkite-cli $versao"
grep -qF "\"Marrowkite $versao\"" "$DOCS/marrowkite-cli.1" || fail "the manual page is not of version $versao"
grep -qF "release version=\"$versao\"" "$DOCS/br.com.tarvossa.marrowkite.metainfo.xml" ||
    fail "the metainfo's release is not $versao"
if [ -n "$GUI" ]; then
    # No display is needed for either.
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$GUI" --versao >"$WORK/gui_versao" 2>&1
    has "marrowkite --versao" gui_versao "marrowkite $versao"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$GUI" --ajuda >"$WORK/gui_ajuda" 2>&1
    contains "marrowkite --ajuda" gui_ajuda "Uso: marrowkite [BD=XYZ]"
    contains "marrowkite --ajuda" gui_ajuda "/etc/marrowkite/sistema.ini"
fi

# --- every command of the help is in the manual page and in the completion
"$CLI" --ajuda >"$WORK/ajuda" 2>&1; equal "--ajuda status" "$?" 0
comandos=$(sed -n '/^Comandos:/,/^$/{s/^  \([a-z][a-z0-9-]*\).*/\1/p}' "$WORK/ajuda")
[ "$(echo "$comandos" | wc -w)" -ge 20 ] || fail "--ajuda lists only: $comandos"
MANWIDTH=200 man -E UTF-8 -l "$DOCS/marrowkite-cli.1" >"$WORK/man_cli" 2>/dev/null
for c in $comandos; do
    grep -qE "^ +$c( |$)" "$WORK/man_cli" || fail "command $c missing from the manual page"
    grep -qE "^ +$c\) " "$DOCS/marrowkite-cli" || fail "command $c missing from the completion"
done
# Every option of the help (global and per command) is in the manual page.
for o in $(grep -oE '^ +--[a-z0-9-]+' "$WORK/ajuda" | sort -u); do
    grep -qE -- "(^| )$o( |,|$)" "$WORK/man_cli" || fail "option $o missing from the manual page"
done
for secao in "STATUS DE SAÍDA" "ARQUIVOS" "AMBIENTE" "COMANDOS" "OPÇÕES"; do
    grep -qx "$secao" "$WORK/man_cli" || fail "section $secao missing from marrowkite-cli(1)"
done
contains "installed configuration" man_cli "/etc/marrowkite/sistema.ini"
contains "exit status 3" man_cli "verificar-notas: a verificação parou"

# --- the manual pages format without a warning
for p in marrowkite marrowkite-cli; do
    MANWIDTH=80 man --warnings -E UTF-8 -l "$DOCS/$p.1" >/dev/null 2>"$WORK/avisos_$p"
    [ ! -s "$WORK/avisos_$p" ] || { fail "man --warnings on $p.1"; cat "$WORK/avisos_$p"; }
    gzip -dc "$DOCS/$p.1.gz" | cmp -s - "$DOCS/$p.1" || fail "$p.1.gz is not $p.1"
done

# --- completion: COMP_WORDS as typed, the current word last; what must and must not be offered
completar() {
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); _marrowkite_cli; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$DOCS/marrowkite-cli" "$@"
}
mkdir -p "$WORK/c/pasta" && touch "$WORK/c/mestre.001"
while IFS='|' read -r caso palavras ofertas ausentes; do
    [ -n "$caso" ] || continue
    # shellcheck disable=SC2086
    saida=$(cd "$WORK/c" && eval "completar $palavras")
    for o in $ofertas; do grep -qx -- "$o" <<<"$saida" || fail "completion $caso: '$o' not offered (got: $(echo $saida))"; done
    for a in $ausentes; do ! grep -qx -- "$a" <<<"$saida" || fail "completion $caso: '$a' offered"; done
done <<'CASOS'
command names|marrowkite-cli ren|renumerar-assinantes renumerar-novos renumerar-protocolos|info backup
global options first|marrowkite-cli --|--dir --senha --sim --simular --backup --ajuda --versao|--pasta
after BD= and --dir|marrowkite-cli BD=ABC --dir /tmp ba|backup|info
command's options|marrowkite-cli backup --|--pasta --sim --backup|--fase --origem
other command's options|marrowkite-cli mudar-plano --|--origem --destino|--pasta --inicial
option value is free text|marrowkite-cli mudar-plano --origem ''||--origem --destino
folder after --pasta|marrowkite-cli backup --pasta ''|pasta|mestre.001
steps of renumerar|marrowkite-cli renumerar-assinantes ''|abrir renumerar efetivar|--sim
step only once|marrowkite-cli renumerar-assinantes abrir ''||abrir renumerar
files of a file command|marrowkite-cli verificar-convenio ''|mestre.001|--sim
file after --identificacao|marrowkite-cli converter-convenio m --identificacao ''|mestre.001|--sim
CASOS

# --- desktop entry and metainfo
desktop-file-validate "$PACOTE/br.com.tarvossa.marrowkite.desktop" >"$WORK/desktop" 2>&1 ||
    { fail "desktop-file-validate"; cat "$WORK/desktop"; }
grep -q '^Categories=.*System;' "$PACOTE/br.com.tarvossa.marrowkite.desktop" || fail "the entry is not in System"
appstreamcli validate --no-net "$DOCS/br.com.tarvossa.marrowkite.metainfo.xml" >"$WORK/metainfo" 2>&1 ||
    { fail "appstreamcli validate"; cat "$WORK/metainfo"; }

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "documentos: all checks passed"
