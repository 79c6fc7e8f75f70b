// "configurar": writes the program's own settings file (passwords, access codes, named values).
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/TerminalFrontEnd.h"
#include "db/Settings.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Ties a command-line option to the setting it fills. codigo decides whether the value is stored
// through setCodigoAcesso or as a plain setting.
struct Valor {
    std::string opcao;      // command-line option
    std::string nome;       // setting name
    std::string pergunta;   // prompt (Windows-1252)
    bool codigo;            // kept as a hash
};

// The order here is the order of the questions and of the help lines. A new entry with codigo true
// also needs a slot in run, which knows only codes 1 and 2.
const std::vector<Valor>& valores()
{
    static const std::vector<Valor> v = {
        {"--senha-banco", Settings::kSenhaBanco, W("Senha do banco de dados (usuário SYSDBA)"), false},
        {"--senha-administrador", Settings::kSenhaAdministrador, W("Senha inicial do administrador (MASTER)"), false},
        {"--codigo-acesso-1", Settings::kCodigoAcesso1, W("Código de acesso 1 (8 dígitos)"), true},
        {"--codigo-acesso-2", Settings::kCodigoAcesso2, W("Código de acesso 2"), true},
    };
    return v;
}

// Checks a value before it is kept; an empty text is the error message.
std::string validar(const std::string& nome, const std::string& valor)
{
    // The readers already drop the line ending, so what this still catches is a '\r' left inside
    // the value.
    if (valor.find_first_of("\r\n") != std::string::npos)
        return W("O valor não pode ter quebras de linha.");
    // The value is in Windows-1252, one byte per character, so size() counts characters: "ação" is
    // 4.
    if (nome == Settings::kSenhaAdministrador && valor.size() > 20)
        return W("A senha do administrador tem no máximo 20 caracteres.");
    // "12345678" passes, "1234567" fails on its length and "1234567a" in the loop. An empty value
    // skips the check.
    if (nome == Settings::kCodigoAcesso1 && !valor.empty()) {
        bool digitos = valor.size() == 8;
        for (char c : valor)
            digitos = digitos && c >= '0' && c <= '9';
        if (!digitos)
            return W("O código de acesso 1 deve ter exatamente 8 dígitos.");
    }
    return {};
}

void ajuda(const CommandContext& ctx)
{
    ctx.out(W("Uso: marrowkite-cli configurar [opções]"));
    ctx.out(W("Sem opções de valor, pergunta cada senha no terminal (Enter mantém a atual)."));
    for (const Valor& v : valores())
        ctx.out("  " + v.opcao + W(" -|@ARQUIVO   ") + v.pergunta);
    ctx.out(W("  --valor NOME=-|@ARQUIVO   outra configuração pelo nome (por exemplo, do conversor fiscal)"));
    ctx.out(W("\"-\" lê o valor da entrada padrão (digitado sem eco no terminal); \"@ARQUIVO\" lê a primeira "
              "linha do arquivo. Valores escritos na própria linha de comando são recusados: outros usuários "
              "os veem no ps."));
    ctx.out(W("Arquivo: MARROWKITE_CONF ou marrowkite.conf na pasta do sistema.ini (permissão 600)."));
}

// Works in stages: the options are collected in mudancas, the current file is loaded, the
// questions are asked if no value option was given, and then the changes are validated, applied in
// memory and saved once. Each return before save leaves the file as it was.
int run(CommandContext& ctx)
{
    struct Mudanca {
        std::string nome;
        std::string valor;
        bool codigo;
    };
    std::vector<Mudanca> mudancas;
    auto erro = [&](const std::string& texto) {
        ctx.err(texto);
        return 1;
    };

    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // Arguments are handled from left to right, so a wrong option before --ajuda is reported
        // instead of the help.
        if (a == "--ajuda" || a == "--help" || a == "-h") {
            ajuda(ctx);
            return 0;
        }
        std::string opcao = a, valor;
        bool temValor = false;
        // Only the first '=' splits the argument: "--valor=NOME=@arq" gives the option "--valor"
        // and the value "NOME=@arq", which is split again below.
        if (const auto igual = a.find('='); a.rfind("--", 0) == 0 && igual != std::string::npos) {
            opcao = a.substr(0, igual);
            valor = a.substr(igual + 1);
            temValor = true;
        }
        const Valor* alvo = nullptr;
        for (const Valor& v : valores())
            if (v.opcao == opcao)
                alvo = &v;
        // Comes before the search for a value, so an unknown option is reported as such and not as
        // one lacking its value. From here on alvo is null only for --valor, whose branch ends in
        // continue before alvo is used.
        if (!alvo && opcao != "--valor")
            return erro(W("Opção desconhecida de configurar: ") + utf8ToWin1252(a));
        if (!temValor) {
            if (i + 1 >= ctx.args.size())
                return erro(W("Falta o valor da opção ") + opcao + ".");
            // Moves i past the value so that the loop does not take it for an option.
            valor = ctx.args[++i];
        }
        // Values never come from the command line itself (ps, shell history): "-" or "@ARQUIVO".
        std::string problema;
        if (opcao == "--valor") {
            const auto igual = valor.find('=');
            // The name must not be empty: "=-" is refused, while "NOME=-" gives the name "NOME"
            // and the source "-".
            if (igual == std::string::npos || igual == 0)
                return erro(W("Use --valor NOME=- ou --valor NOME=@ARQUIVO."));
            const std::string nome = valor.substr(0, igual);
            const auto lido = segredoDaOpcao("--valor " + utf8ToWin1252(nome) + "=", valor.substr(igual + 1),
                                             utf8ToWin1252(nome), problema);
            if (!lido)
                return erro(problema);
            // The name is kept as typed, in UTF-8; only the prompt and the messages use its
            // Windows-1252 form.
            mudancas.push_back({nome, *lido, false});
            continue;
        }
        const auto lido = segredoDaOpcao(opcao, valor, alvo->pergunta, problema);
        if (!lido)
            return erro(problema);
        mudancas.push_back({alvo->nome, *lido, alvo->codigo});
    }

    const std::string caminho = Settings::caminhoPadrao(ctx.dirSistema);
    Settings settings;
    try {
        // Loaded before any question, so the changes are laid over the current values and
        // hasFileValue can tell which ones exist.
        settings = Settings::load(caminho);
    } catch (const SettingsError& e) {
        return erro(e.what());
    }

    if (mudancas.empty()) {
        if (!stdinIsTerminal())
            return erro(W("Sem terminal para perguntar as senhas: informe os valores por opções "
                          "(marrowkite-cli configurar --ajuda)."));
        for (const Valor& v : valores()) {
            const bool atual = settings.hasFileValue(v.nome);
            for (;;) {
                // Enter skips the setting in either case; the hint about keeping the current value
                // appears only when the file has one.
                const auto lido = lerSegredo(v.pergunta + (atual ? W(" (Enter mantém o atual): ") : ": "));
                // Answers given so far live only in mudancas, so the end of input at any question
                // drops them all.
                if (!lido)
                    return erro(W("Configuração interrompida; nada foi gravado."));
                if (lido->empty())
                    break;
                // Checked before the confirmation, so a bad value is not typed twice. The loop
                // before save checks again because values given by options have not been validated
                // yet.
                if (const std::string msg = validar(v.nome, *lido); !msg.empty()) {
                    ctx.err(msg);
                    continue;
                }
                const auto repetido = lerSegredo(W("Repita para confirmar: "));
                if (!repetido)
                    return erro(W("Configuração interrompida; nada foi gravado."));
                // A mismatch starts this same setting over from its first prompt; earlier answers
                // stay.
                if (*repetido != *lido) {
                    ctx.err(W("Os valores não conferem; digite novamente."));
                    continue;
                }
                mudancas.push_back({v.nome, *lido, v.codigo});
                break;
            }
        }
        if (mudancas.empty()) {
            ctx.out(W("Nada foi alterado."));
            return 0;
        }
    }

    std::string nomes;
    try {
        for (const Mudanca& m : mudancas) {
            // A refused value also discards the changes applied before it, since they exist only
            // in the local settings object until save.
            if (const std::string msg = validar(m.nome, m.valor); !msg.empty())
                return erro(msg);
            // Only the two access-code entries of valores() have codigo true, so whatever is not
            // code 1 here is code 2.
            if (m.codigo)
                settings.setCodigoAcesso(m.nome == Settings::kCodigoAcesso1 ? 1 : 2, m.valor);
            else
                settings.set(m.nome, m.valor);
            // Only the names are collected for the final message; the values are never printed.
            nomes += (nomes.empty() ? "" : ", ") + m.nome;
        }
        settings.save(caminho);
    } catch (const SettingsError& e) {
        return erro(e.what());
    }
    ctx.out(W("Configurações gravadas em ") + utf8ToWin1252(caminho) + ": " + nomes + ".");
    return 0;
}

// Runs without the database start-up, because that start-up refuses to go on until an access code
// is configured, and this is the command that stores one.
CommandRegistration reg{"configurar", "Grava as senhas, os códigos de acesso e outras configurações do programa",
                        &run, Needs::Nothing};

}  // namespace

}  // namespace mk::cli
