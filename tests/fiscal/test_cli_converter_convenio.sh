#!/usr/bin/env bash
# End-to-end checks of "marrowkite-cli converter-convenio" (no database):
#   test_cli_converter_convenio.sh path/to/marrowkite-cli path/to/convenio115-bench
set -uo pipefail

CLI=$(realpath "$1")
BENCH=$(realpath "$2")
unset MARROWKITE_SENHA MARROWKITE_CPF_SUBSTITUTO MARROWKITE_CNPJ_SUBSTITUTO MARROWKITE_CODIGO_ACESSO_1 \
      MARROWKITE_CODIGO_ACESSO_2
export LC_ALL=C.UTF-8
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export MARROWKITE_CONF=$WORK/marrowkite.conf MARROWKITE_SUITE_INI=$WORK/quintavelor.ini
source "$(dirname "$(realpath "$0")")/../support/cli_comum.sh"

run() { local name=$1 expected=$2; shift 2; run_cli "$name" "$expected" --dir "$WORK" "$@"; }   # no database
lines() {   # lines NAME FILE COUNT WIDTH: every line WIDTH characters followed by CR LF
    local n w
    n=$(wc -l <"$2")
    [ "$n" -eq "$3" ] || fail "$1: $n lines in $(basename "$2"), expected $3"
    w=$(LC_ALL=C awk -v w="$4" '{ if (length($0) != w + 1 || substr($0, length($0)) != "\r") bad++ } END { print bad + 0 }' "$2")
    [ "$w" -eq 0 ] || fail "$1: $w lines of $(basename "$2") are not $4 characters + CR LF"
}

"$BENCH" gerar "$WORK/entrega" 30 3 --semente 7 >/dev/null || { echo "cannot write the delivery"; exit 1; }
MESTRE=$WORK/entrega/ES0011701NM.001
OUT=$WORK/entrega/ES12345678000195210011701N01

# Without access codes, or with a wrong one, nothing is converted.
run "no codes" 1 converter-convenio "$MESTRE"
contains "no codes" err "Nenhum código de acesso está configurado"
# Secrets and documents go through files, never on the command line.
printf '24681357\n' > "$WORK/codigo"
printf '11111111\n' > "$WORK/errado"
printf '11144477735\n' > "$WORK/cpf"
printf '11222333000181\n' > "$WORK/cnpj"
run "configure" 0 configurar --codigo-acesso-1 "@$WORK/codigo"
run "wrong code" 1 --senha "@$WORK/errado" converter-convenio "$MESTRE"
contains "wrong code" err "Código de acesso recusado."

# Replacement documents must be configured.
run "no replacements" 1 --senha "@$WORK/codigo" converter-convenio "$MESTRE"
contains "no replacements" err "CPF e CNPJ substitutos não configurados"
[ ! -e "${OUT}M.001" ] || fail "no replacements: a file was written"
run "configure replacements" 0 configurar --valor "cpf_substituto=@$WORK/cpf" --valor "cnpj_substituto=@$WORK/cnpj"

# Conversion with the identification file.
run "convert" 0 --senha "@$WORK/codigo" converter-convenio "$MESTRE" --identificacao "$WORK/id.ini"
for t in "Carregando arquivo Mestre - 30/30" "Carregando arquivo Destinatario - 30/30" \
         "Carregando arquivo Item - 90/90" "Arquivos carregados com sucesso!" "Gerando Convenio 30/30" \
         "Gerando Arquivos..." "Arquivos gerados com sucesso!" "Identificação gerada com sucesso!" "${OUT}M.001"; do
    contains "convert" out "$t"
done
lines "convert" "${OUT}M.001" 30 425
lines "convert" "${OUT}I.001" 90 331
[ "$(wc -l <"${OUT}D.001")" -eq 30 ] || fail "convert: recipient file does not have 30 lines"
contains "identification" id.ini "[IDENTIFICACAO]"
contains "identification" id.ini "CNPJ=12.345.678/0001-95"
contains "identification" id.ini "EMAIL=fiscal@example.com.br"

# The access code from the environment.
MARROWKITE_SENHA=24681357 run "code from the environment" 0 converter-convenio "$MESTRE"

# Bad input: a message naming the file, no crash.
cp "$WORK/entrega/ES0011701NI.001" "$WORK/itens"
head -c 1000 "$WORK/itens" >"$WORK/entrega/ES0011701NI.001"
run "truncated item" 1 --senha "@$WORK/codigo" converter-convenio "$MESTRE"
contains "truncated item" err "Erro no arquivo Item, linha 4:"
contains "truncated item" err "ES0011701NI.001"
rm "$WORK/entrega/ES0011701NI.001"
run "missing item file" 1 --senha "@$WORK/codigo" converter-convenio "$MESTRE"
contains "missing item file" err "Arquivo Item não encontrado:"
cp "$WORK/itens" "$WORK/entrega/ES0011701NI.001"

# Identification without a control file.
rm "$WORK/entrega/ES0011701NC.001"
run "no control file" 1 --senha "@$WORK/codigo" converter-convenio "$MESTRE" --identificacao "$WORK/id2.ini"
contains "no control file" err "Arquivo de controle não encontrado"
[ ! -e "$WORK/id2.ini" ] || fail "no control file: identification written"
run "usage" 2 --senha "@$WORK/codigo" converter-convenio
contains "usage" out "converter-convenio CAMINHO/...NM.001"

# Output files that cannot be written to their end (a file size limit of 1 MB): the error, and
# the folder as it was, with the earlier master file in place.
"$BENCH" gerar "$WORK/grande" 3000 3 --semente 7 >/dev/null || abort "write the large delivery"
GRANDE=$WORK/grande/ES12345678000195210011701N01
printf 'anterior\r\n' >"${GRANDE}M.001"
ls -A "$WORK/grande" >"$WORK/antes"
(trap '' XFSZ; ulimit -f 1024
 "$CLI" --dir "$WORK" --senha "@$WORK/codigo" converter-convenio "$WORK/grande/ES0011701NM.001" </dev/null >"$WORK/out" 2>"$WORK/err")
status=$?
[ $status -eq 1 ] || fail "file size limit: status $status, expected 1"
contains "file size limit" err "Não foi possível gravar o arquivo"
[ "$(od -c "${GRANDE}M.001")" = "$(printf 'anterior\r\n' | od -c)" ] || fail "file size limit: earlier master changed"
ls -A "$WORK/grande" | cmp -s - "$WORK/antes" || fail "file size limit: the folder changed: $(ls -A "$WORK/grande" | tr '\n' ' ')"
run "convert without the limit" 0 --senha "@$WORK/codigo" converter-convenio "$WORK/grande/ES0011701NM.001"
lines "convert without the limit" "${GRANDE}M.001" 3000 425

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "converter-convenio: all checks passed"
