#pragma once
// TfrmConverterConvenio: converts an old-layout Convênio 115 delivery to the 2017 layout and
// writes its identification file. Works only on files; the logic is mk::ConverterConvenio.
#include <memory>
#include <string>

#include "app/mstMaster.h"
#include "db/Settings.h"
#include "fiscal/ConverterConvenio.h"

class QLabel;
class QPushButton;

namespace mk::app {

struct AppContext;
class ProgressBar;

class TfrmConverterConvenio : public TmstMaster, private mk::TelaConverterConvenio {
    Q_OBJECT
public:
    // The replacement CPF and CNPJ come from the program's settings (the system's, when the
    // program has started; otherwise the environment).
    TfrmConverterConvenio(QWidget* owner, AppContext& context);
    ~TfrmConverterConvenio() override;

    QPushButton* btnCarregar() const { return btnCarregar_; }
    QPushButton* btnGerar() const { return btnGerar_; }
    QPushButton* btnIdentificacao() const { return btnIdentificacao_; }
    QLabel* lblProgresso() const { return lblProgresso_; }
    ProgressBar* progressBar() const { return progressBar_; }
    mk::ConverterConvenio& conversor() { return *conversor_; }

    // Button handlers.
    void btnCarregarClick();
    void btnGerarClick();
    void btnIdentificacaoClick();

    // The steps after the file was chosen. False when an error box was shown.
    bool carregarArquivo(const std::string& arquivoMestre);
    bool gerarIdentificacaoEm(const std::string& arquivo);

protected:
    // File dialogs (empty when cancelled).
    virtual std::string escolherArquivoMestre();
    virtual std::string escolherArquivoIdentificacao(const std::string& pasta);
    void closeEvent(QCloseEvent* event) override;

private:
    bool executar(const std::function<void()>& passo);
    void aplicarBotoes();

    // mk::TelaConverterConvenio
    void progresso(const std::string& texto) override;
    void barraMaximo(int maximo) override;
    void barraPosicao(int posicao) override;
    void registrar(const std::string& linha) override;
    void mensagem(mk::BoxKind tipo, const std::string& texto) override;
    void repintar() override;
    void botoesAlterados() override;

    mk::Settings settings_;
    std::unique_ptr<mk::DocumentosSubstitutosSettings> substitutos_;
    std::unique_ptr<mk::ConverterConvenio> conversor_;
    QPushButton* btnCarregar_;
    QPushButton* btnGerar_;
    QPushButton* btnIdentificacao_;
    QLabel* lblProgresso_;
    ProgressBar* progressBar_;
    int maximo_ = 0;
    bool ocupado_ = false;
};

}  // namespace mk::app
