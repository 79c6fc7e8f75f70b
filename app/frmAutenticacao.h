#pragma once
// TfrmAutenticacao: the access dialog the main window shows before anything can be done.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mk::app {

class TfrmAutenticacao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAutenticacao(QWidget* owner);

    QLineEdit* edtSenha() const { return edtSenha_; }
    QPushButton* btnOK() const { return btnOK_; }
    QPushButton* btnCancelar() const { return btnCancelar_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* label1_;
    QLineEdit* edtSenha_;
    QPushButton* btnOK_;
    QPushButton* btnCancelar_;
};

}  // namespace mk::app
