// marrowkite-cli: the maintenance tools from the command line.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ajuda/Manual.h"
#include "cli/Ajuda.h"
#include "cli/Commands.h"
#include "cli/Inicio.h"
#include "cli/TerminalFrontEnd.h"
#include "db/AppVerInfo.h"
#include "db/Plataforma.h"
#include "db/TextoErro.h"
#include "util/Text.h"

namespace {

void uso()
{
    std::cout << mk::ajuda::texto(mk::cli::manualCli()) << std::flush;
}

// Accepts the prefix in either letter case: "bd=x" matches, while "BD" alone is under three
// characters and does not.
bool comecaSemCaixaComBD(const std::string& a)
{
    return a.size() >= 3 && (a[0] == 'B' || a[0] == 'b') && (a[1] == 'D' || a[1] == 'd') && a[2] == '=';
}

// Returns the folder as an absolute, normalised path ending in '/', so that a file name can be
// appended directly. An empty text stands for the current folder: run in /srv/x it gives /srv/x/.
// If the path cannot be made absolute, a non-empty text is kept as given.
std::string comBarra(std::string pasta)
{
    std::error_code ec;
    const auto absoluto = std::filesystem::absolute(pasta.empty() ? "." : pasta, ec);
    if (!ec)
        pasta = absoluto.lexically_normal().string();
    if (pasta.back() != '/')
        pasta += '/';
    return pasta;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace mk::cli;
    using mk::W;

    mk::protegerProcesso();   // no core dump with the database password
    mk::forcarFormatacaoRegional();
    std::vector<std::string> args(argv + 1, argv + argc);

    CommandContext ctx;
    // The first argument is kept whatever it is; the loop below skips it only when it begins with
    // "BD=".
    if (!args.empty())
        ctx.primeiroArgumento = mk::utf8ToWin1252(args[0]);

    std::optional<std::string> dir, senha;
    std::string nomeComando;
    bool ajuda = false;
    // Shows the message and yields 2, the exit status for a wrong call; an exception that escapes
    // a command ends with 1.
    auto erro = [&](const std::string& texto) {
        ctx.err(texto);
        return 2;
    };

    // Global options may come before or after the command; everything else belongs to the command.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i == 0 && comecaSemCaixaComBD(a))
            continue;   // database key (or an argument the start-up ignores)
        // Reads both spellings. "--dir x" advances i, so the value is not seen again as an
        // argument; "--dir=x" takes the text after the '='. It fails only when nothing follows the
        // option, so "--dir=" yields an empty value and no error.
        auto valorDe = [&](const std::string& opcao, std::optional<std::string>& destino) {
            if (a == opcao) {
                if (i + 1 >= args.size())
                    return false;
                destino = args[++i];
                return true;
            }
            destino = a.substr(opcao.size() + 1);
            return true;
        };
        if (a == "--dir" || a.rfind("--dir=", 0) == 0) {
            if (!valorDe("--dir", dir))
                return erro(W("Falta a pasta da opção --dir."));
        } else if (a == "--senha" || a.rfind("--senha=", 0) == 0) {
            if (!valorDe("--senha", senha))
                return erro(W("Falta o código da opção --senha."));
        } else if (a == "--sim") {
            ctx.sim = true;
        } else if (a == "--backup") {
            ctx.backup = true;
        } else if (a == "--simular" && nomeComando.empty()) {
            // Accepted only before the command name. After it, --simular and the help and version
            // options fall through to ctx.args and belong to the command.
            ctx.simular = true;
        } else if (nomeComando.empty() && (a == "--help" || a == "-h" || a == "--ajuda")) {
            ajuda = true;
        } else if ((a == "--versao" || a == "--version") && nomeComando.empty()) {
            // Answers at once, so the arguments after this one are not checked.
            std::cout << "marrowkite-cli " << mk::TAppVerInfo().FileVersion() << '\n';
            return 0;
        } else if (nomeComando.empty()) {
            if (a.rfind("-", 0) == 0)
                return erro(W("Opção desconhecida: ") + mk::utf8ToWin1252(a));
            nomeComando = a;
        } else if (a.rfind("--", 0) == 0 && a.size() > 2 && a.find('=') != std::string::npos) {
            // --opcao=valor is --opcao valor for every command
            const size_t igual = a.find('=');
            // The cut is at the first '=', so "--x=a=b" becomes "--x" and "a=b".
            ctx.args.push_back(a.substr(0, igual));
            ctx.args.push_back(a.substr(igual + 1));
        } else {
            ctx.args.push_back(a);
        }
    }

    // Built after the loop because --sim may be the last argument. ctx holds a pointer to it, so
    // it must stay alive while the command runs.
    TerminalFrontEnd fe(ctx.sim);
    ctx.fe = &fe;
    ctx.dirSistema = dir ? comBarra(*dir) : mk::pastaSistema();

    if (ajuda || nomeComando.empty()) {
        uso();
        // Help that was asked for is a success; a call without a command is a wrong call.
        return nomeComando.empty() && !ajuda ? 2 : 0;
    }
    const Command* comando = findCommand(nomeComando);
    if (!comando)
        return erro(W("Comando desconhecido: ") + mk::utf8ToWin1252(nomeComando) +
                    W(" (marrowkite-cli --ajuda lista os comandos)"));

    // The access code is not taken from the command line itself (ps, shell history).
    if (senha) {
        std::string problema;
        ctx.senha = segredoDaOpcao("--senha", *senha, W("Código de acesso"), problema);
        if (!ctx.senha)
            return erro(problema);
    }

    // An error that escapes a command ends it with its message, as the windows' error box does.
    try {
        // A command that needs nothing runs directly; the others go through executarComBanco with
        // the access code.
        if (comando->needs == Needs::Nothing)
            return comando->run(ctx);
        return executarComBanco(*comando, ctx, ctx.senha);
    } catch (const std::exception& e) {
        fe.showMessage(mk::BoxKind::Plain, mk::textoDoErro(e));
        return 1;
    }
}
