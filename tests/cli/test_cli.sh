#!/usr/bin/env bash
# End-to-end checks of marrowkite-cli on the private Firebird server:
#   test_cli.sh path/to/marrowkite-cli path/to/schema.sql VERSION
# Reads MK_FB_HOST, MK_FB_PASSWORD and MK_FB_DBDIR (scripts/firebird env).
set -uo pipefail

CLI=$(realpath "$1")
SCHEMA=$(realpath "$2")
VERSAO=$3   # the program's version, from the build
source "$(dirname "$(realpath "$0")")/../support/cli_comum.sh"
cli_banco geral
# Never the caller's settings: these checks write their own marrowkite.conf and sistema.ini.
unset MARROWKITE_DB_PASSWORD MARROWKITE_ADMIN_PASSWORD MARROWKITE_CODIGO_ACESSO_1 MARROWKITE_CODIGO_ACESSO_2 \
      MARROWKITE_CONF MARROWKITE_SENHA
rm -f "$WORK/sistema.ini"
run() { run_cli "$@"; }   # the arguments as given: no system folder or access code added

ini() { printf '%s' "$1" > "$WORK/sistema.ini"; }
BASE="[Dados]"$'\r\n'"Dir=$CONN"$'\r\n'"[Bancos]"$'\r\n'"DirABC=$MK_FB_HOST:$MK_FB_DBDIR/nao_existe_$$.fdb"$'\r\n'"[Sistema]"$'\r\n'"AjustarDataHora=0"$'\r\n'

# --- configurar: values never shown, file private, codes hashed
run "configurar without terminal" 1 --dir "$WORK" configurar
contains "configurar without terminal" err "informe os valores por opções"
printf '%s\n' "$MK_FB_PASSWORD" 24681357 'Segund0-Codigo' > "$WORK/stdin"
printf '%s\n' 'Adm1n;x' > "$WORK/admin"
STDIN=$WORK/stdin run "configurar" 0 --dir "$WORK" configurar --senha-banco - --senha-administrador "@$WORK/admin" \
    --codigo-acesso-1 - --codigo-acesso-2 -
for secret in "$MK_FB_PASSWORD" 'Adm1n;x' 24681357 'Segund0-Codigo'; do
    hasnt "configurar" out "$secret"; hasnt "configurar" err "$secret"
done
contains "configurar" out "marrowkite.conf"
[ "$(stat -c %a "$WORK/marrowkite.conf")" = 600 ] || fail "configurar: mode $(stat -c %a "$WORK/marrowkite.conf")"
! grep -qF 24681357 "$WORK/marrowkite.conf" || fail "configurar: access code 1 stored in clear"
! grep -qF 'Segund0-Codigo' "$WORK/marrowkite.conf" || fail "configurar: access code 2 stored in clear"
grep -qF 'pbkdf2-sha256$600000$' "$WORK/marrowkite.conf" || fail "configurar: access codes not hashed with 600000 iterations"
printf '1234\n' > "$WORK/curto"
STDIN=$WORK/curto run "configurar bad code" 1 --dir "$WORK" configurar --codigo-acesso-1 -
contains "configurar bad code" err "8 dígitos"
printf '123456789012345678901\n' > "$WORK/longa"
run "configurar long admin password" 1 --dir "$WORK" configurar --senha-administrador "@$WORK/longa"
contains "configurar long admin password" err "20 caracteres"
run "configurar unreadable file" 1 --dir "$WORK" configurar --senha-banco "@$WORK/nao-existe"
contains "configurar unreadable file" err "Não foi possível ler o valor de --senha-banco"

# --- secrets written on the command line itself (seen by everyone in ps) are refused, nothing changed
cp "$WORK/marrowkite.conf" "$WORK/conf.antes"
while IFS='|' read -r name expected args; do
    read -ra argv <<<"$args"
    run "literal $name" "$expected" --dir "$WORK" "${argv[@]}"
    contains "literal $name" err "Por segurança"
    contains "literal $name" err "@ARQUIVO"
    hasnt "literal $name" err "Segredo-9"
    empty "literal $name" out
    cmp -s "$WORK/conf.antes" "$WORK/marrowkite.conf" || fail "literal $name: the settings file changed"
done <<'CASOS'
senha-banco|1|configurar --senha-banco Segredo-9
senha-administrador|1|configurar --senha-administrador Segredo-9
codigo-acesso-1|1|configurar --codigo-acesso-1 Segredo-9
codigo-acesso-2 with =|1|configurar --codigo-acesso-2=Segredo-9
valor|1|configurar --valor cpf_substituto=Segredo-9
global senha|2|--senha Segredo-9 info
global senha with =|2|--senha=Segredo-9 info
CASOS

# --- without sistema.ini: the configuration error, nothing created
MARROWKITE_SENHA=24681357 run "no ini" 1 --dir "$WORK" info
contains "no ini" err "Erro: Não foi encontrado o arquivo de configuração SISTEMA.INI."
contains "no ini" err "Por favor verifique o diretório do executável ou as propriedades do atalho."
empty "no ini" out
[ ! -e "$WORK/sistema.ini" ] || fail "no ini: sistema.ini was created"

# --- access code: refused unless exact
ini "$BASE"
run "no code" 1 --dir "$WORK" info
contains "no code" err "Código de acesso recusado."
empty "no code" out
printf 'segund0-codigo\n' > "$WORK/errado"
printf 'Segund0-Codigo\n' > "$WORK/certo"
STDIN=$WORK/errado run "wrong case" 1 --dir "$WORK" --senha - info
contains "wrong case" err "Código de acesso recusado."
run "code 2" 0 --dir "$WORK" --senha "@$WORK/certo" info
contains "code 2" out "Dados: $CONN ()"
contains "code 2" out "Empresa: NOME DA EMPRESA"
empty "code 2" err
MARROWKITE_SENHA=24681357 run "code from the environment" 0 --dir "$WORK" info
# The suite-wide "Senha" (Windows-1252 file) is the code of the access dialog.
printf '[Sistema]\r\nSenha=24681357\r\n' > "$MARROWKITE_SUITE_INI"
chmod 644 "$MARROWKITE_SUITE_INI"
run "code from the suite-wide file" 0 --dir "$WORK" info
contains "code from the suite-wide file" out "Empresa: NOME DA EMPRESA"
contains "code from the suite-wide file" err "pode ser lido por todos os usuários do computador. Corrija com: chmod o-r"
chmod 640 "$MARROWKITE_SUITE_INI"
run "suite-wide file kept private" 0 --dir "$WORK" info
empty "suite-wide file kept private" err
# The first start seeded the administrator with the configured password.
echo "SELECT 'U=' || TX_USUARIO || '/' || TX_SENHA FROM SIS_USUARIOS;" | isql-fb -q -s 1 "$CONN" > "$WORK/usuarios" 2>&1
contains "first user" usuarios "U=MASTER/Adm1n;x"

# --- output converted from Windows-1252
sql $'UPDATE SIS_EMPRESA SET TX_NOME = \'JO\xc3O & CIA\';'
run "utf-8 output" 0 --dir "$WORK" info
contains "utf-8 output" out "Empresa: JOÃO & CIA"

# --- version check
sql "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.81');"
run "version 2.81" 1 --dir "$WORK" info
contains "version 2.81" err "Aviso: A versão do banco de dados (2.81) é diferente da versão do programa ($VERSAO). Por favor atualize o seu sistema."
empty "version 2.81" out
sql "UPDATE SIS_VERSAO SET CD_VERSAO = '2.80';"
run "version 2.80" 0 --dir "$WORK" info
contains "version 2.80" out "Dados: $CONN (2.80)"

# --- update in progress: only an upper-case S
ini $'[Atualiza\xe7\xe3o]\r\nSitua\xe7\xe3o=S\r\n'"$BASE"
run "updating" 1 --dir "$WORK" info
contains "updating" err "Aviso: O Quintavelor está sendo atualizado no momento."
contains "updating" err "Por favor, aguarde alguns instantes para tentar novamente."
ini $'[Atualiza\xe7\xe3o]\r\nSitua\xe7\xe3o=s\r\n'"$BASE"
run "updating lower case" 0 --dir "$WORK" info

# --- database key of the first argument
ini "$BASE"
run "BD=ABC" 1 BD=ABC --dir "$WORK" info
contains "BD=ABC" err "Ocorreu uma inconsistência ao realizar esta operação."
run "BD=XYZ" 1 BD=XYZ --dir "$WORK" info
contains "BD=XYZ" err "Não foi encontrado o arquivo de configuração SISTEMA.INI."
run "bd=ABC" 0 bd=ABC --dir "$WORK" info
contains "bd=ABC" out "Dados: $CONN (2.80)"

# --- unreachable database and wrong password: a message and an error status, never a crash
ini "[Dados]"$'\r\n'"Dir=127.0.0.1/1:/nada.fdb"$'\r\n'
# A wrong code is refused before the start-up: no connection is tried, nothing is logged.
rm -rf "$WORK/log"
MARROWKITE_SENHA=errado run "wrong code first" 1 --dir "$WORK" info
contains "wrong code first" err "Código de acesso recusado."
hasnt "wrong code first" err "conectar"
[ ! -e "$WORK/log" ] || fail "wrong code first: the start-up ran (error log written)"
run "unreachable" 1 --dir "$WORK" info
contains "unreachable" err "Não foi possível conectar ao banco:127.0.0.1/1:/nada.fdb"
contains "unreachable" err "Por favor, contacte o administrador da rede."
[ -n "$(ls "$WORK"/log/log_*.txt 2>/dev/null)" ] || fail "unreachable: no error log"
ini "$BASE"
MARROWKITE_DB_PASSWORD=errada run "wrong password" 1 --dir "$WORK" info
contains "wrong password" err "Ocorreu uma inconsistência ao realizar esta operação."
LOGS=$(ls "$WORK"/log/log_*.txt 2>/dev/null)
[ -n "$LOGS" ] || fail "wrong password: no error log"
[ -z "$LOGS" ] || ! grep -qF -- "$MK_FB_PASSWORD" $LOGS || fail "the database password reached the error log"

# --- settings file open to others
chmod 644 "$WORK/marrowkite.conf"
run "settings open to others" 1 --dir "$WORK" info
contains "settings open to others" err "chmod 600"
hasnt "settings open to others" err "$MK_FB_PASSWORD"
chmod 600 "$WORK/marrowkite.conf"

# --- command line
run "unknown command" 2 --dir "$WORK" nada
contains "unknown command" err "Comando desconhecido: nada"
run "help" 0 --ajuda
contains "help" out "configurar"
contains "help" out "info"
# The descriptions start in one column: after the name (and its arguments) on the same line, or on
# the next line when the name is too long for that column.
col=$(awk '/^Comandos:/ { c = 1; next } /^[^ ]/ { c = 0 }
           c && /^  [a-z]/ { o = 0; if (match($0, /^  [^ ].*[^ ]  +[^ ]/)) print RLENGTH - 1; next }
           c && /^      -/ { o = 1; next }
           c && !o && /^      +[^ ]/ && match($0, /^ +/) { print RLENGTH }' "$WORK/out" | sort -u)
[ "$(printf '%s\n' "$col" | wc -l)" = 1 ] || fail "help: the descriptions do not start in one column ($(echo $col))"
grep -qE '^  acertar-datas-atendimentos$' "$WORK/out" || fail "help: the longest name runs into its description"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "marrowkite-cli: all checks passed"
