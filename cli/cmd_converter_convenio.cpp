// "converter-convenio": converts an old-layout Convênio 115 delivery to the layout in force from
// January 2017 (the "Converter Convenio 115" window), optionally writing the identification file.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "cli/Inicio.h"
#include "cli/TerminalFrontEnd.h"
#include "db/Configuracao.h"
#include "db/Settings.h"
#include "fiscal/ConverterConvenio.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Progress at the terminal: a row text only when the percentage changes, every other text as is.
class TelaTerminal : public TelaConverterConvenio {
public:
    explicit TelaTerminal(const CommandContext& ctx) : ctx_(ctx) {}

    // The text is held, not printed: barraPosicao or repintar decides its fate, and a newer text
    // replaces one still waiting.
    void progresso(const std::string& texto) override { pendente_ = texto; }
    void barraMaximo(int maximo) override {
        maximo_ = maximo;
        // No position from 0 up gives -1 percent, so the first row after a new maximum is printed.
        ultimoPercentual_ = -1;
    }
    // Prints the held text when the percentage changes or the last row is reached, and drops it
    // otherwise. With a maximum of 400, positions 4 to 7 all give 1 percent, so 4 is printed and 5
    // to 7 are not.
    void barraPosicao(int posicao) override {
        if (!pendente_) return;
        // The product is made in 64 bits because an int would overflow past position 21,474,836. A
        // maximum of 0 counts as 100 percent, which avoids dividing by zero.
        const int percentual = maximo_ > 0 ? static_cast<int>(int64_t(posicao) * 100 / maximo_) : 100;
        if (percentual != ultimoPercentual_ || posicao == maximo_) ctx_.out(*pendente_);
        ultimoPercentual_ = percentual;
        pendente_.reset();
    }
    void registrar(const std::string& linha) override { ctx_.out(linha); }
    void mensagem(BoxKind tipo, const std::string& texto) override { ctx_.fe->showMessage(tipo, texto); }
    // Prints a text that no bar position followed, whatever the percentage, and empties the slot
    // so it is not printed twice.
    void repintar() override {
        if (pendente_) ctx_.out(*pendente_);
        pendente_.reset();
    }
    // The terminal has no buttons to refresh; run asks estadoBotoes() directly when it needs to
    // know what is possible.
    void botoesAlterados() override {}

private:
    // Held by reference, so the context must outlive this object.
    const CommandContext& ctx_;
    std::optional<std::string> pendente_;
    int maximo_ = 0;
    int ultimoPercentual_ = -1;
};

// Serves both as the answer to --ajuda, with status 0, and as the usage text when the master file
// is missing, with status 2.
void ajuda(const CommandContext& ctx) {
    ctx.out(W("Uso: marrowkite-cli converter-convenio CAMINHO/...NM.001 [--identificacao ARQUIVO.ini]"));
    ctx.out(W("Lê os arquivos Mestre (NM), Destinatario (ND), Item (NI) e Controle (NC) no leiaute antigo e grava"));
    ctx.out(W("os arquivos no leiaute de 2017 na pasta do arquivo Mestre."));
    ctx.out(W("  --identificacao ARQUIVO.ini   grava também o arquivo de identificação (precisa do arquivo NC)"));
    ctx.out(W("CPF e CNPJ substitutos: configurações cpf_substituto e cnpj_substituto"));
    ctx.out(W("(marrowkite-cli configurar --valor cpf_substituto=... --valor cnpj_substituto=...)."));
    ctx.out(W("Código de acesso: --senha, MARROWKITE_SENHA ou a Senha do arquivo da suíte."));
}

// Reads the arguments in its own loop, then loads the old files, generates the new ones and, if
// asked, writes the identification file. Wrong arguments give 2; a refused access code or a failed
// step gives 1 and skips the steps after it.
int run(CommandContext& ctx) {
    std::optional<std::string> mestre, identificacao;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--ajuda" || a == "--help" || a == "-h") {
            ajuda(ctx);
            return 0;
        }
        if (a == "--identificacao" || a.rfind("--identificacao=", 0) == 0) {
            // The bare option has 15 characters, so a longer argument is the form with '=' and its
            // value starts at index 16. For --identificacao=a.ini that leaves a.ini; with nothing
            // after the '=' it leaves an empty text, refused below.
            if (a.size() > 15) {
                identificacao = a.substr(16);
            } else if (i + 1 < ctx.args.size()) {
                identificacao = ctx.args[++i];
            }
            // Catches both the option given as the last argument and an empty file name.
            if (!identificacao || identificacao->empty()) {
                ctx.err(W("Falta o arquivo da opção --identificacao."));
                return 2;
            }
        } else if (a.rfind("-", 0) == 0 || mestre) {
            ctx.err(W("Argumento inesperado: ") + utf8ToWin1252(a) + W(" (converter-convenio --ajuda)"));
            return 2;
        } else {
            // Only the first argument without a leading dash gets here; a second one takes the
            // error branch above.
            mestre = a;
        }
    }
    if (!mestre) {
        ajuda(ctx);
        return 2;
    }

    // No database is needed, but the access code is, as for every tool.
    const std::optional<Settings> settings = codigoAcessoSemBanco(ctx);
    if (!settings) return 1;

    TelaTerminal tela(ctx);
    const DocumentosSubstitutosSettings substitutos(*settings);
    ConverterConvenio conversor(tela, substitutos);
    if (!conversor.carregar(*mestre)) return 1;
    // Checked after carregar, which has looked at the delivery, and before gerar, so a missing
    // control file stops the command before the conversion instead of after it.
    if (identificacao && !conversor.estadoBotoes().identificacao) {
        ctx.err(W("Arquivo de controle não encontrado; o arquivo de identificação não pode ser gerado: ") +
                utf8ToWin1252(ArquivosConvenio::de(std::filesystem::absolute(*mestre)).controle.string()));
        return 1;
    }
    if (!conversor.gerar()) return 1;
    for (const auto& arquivo : conversor.arquivosGerados()) ctx.out(utf8ToWin1252(arquivo.string()));
    if (identificacao) {
        if (!conversor.gerarIdentificacao(*identificacao)) return 1;
        ctx.out(utf8ToWin1252(std::filesystem::absolute(*identificacao).string()));
    }
    return 0;
}

CommandRegistration reg{"converter-convenio",
                        "Converte arquivos do Convênio 115 do leiaute antigo para o leiaute de 2017 (sem banco de dados)",
                        &run, Needs::Nothing};

}  // namespace

}  // namespace mk::cli
