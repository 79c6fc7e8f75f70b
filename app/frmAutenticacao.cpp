/*
 * Builds a small modal password prompt and centres it each time it is shown. The constructor
 * places the controls at fixed positions, and the two buttons end the dialog through accept() and
 * reject(). Nothing typed is checked in this code: OK accepts any text, even an empty one, and the
 * field keeps it for whoever opened the dialog.
 */
#include "app/frmAutenticacao.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/QtText.h"

namespace mk::app {

TfrmAutenticacao::TfrmAutenticacao(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAutenticacao"));
    setWindowTitle(u8("Autenticação"));
    setModal(true);
    setFixedSize(233, 93);

    label1_ = new QLabel(u8("Digite a Senha de Autenticação:"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(8, 8, 217, 16);

    edtSenha_ = new QLineEdit(this);
    edtSenha_->setObjectName(QStringLiteral("edtSenha"));
    edtSenha_->setEchoMode(QLineEdit::Password);
    edtSenha_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));   // '*'
    edtSenha_->setGeometry(8, 28, 217, 24);
    label1_->setBuddy(edtSenha_);

    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnOK_->setGeometry(40, 60, 75, 25);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);

    btnCancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar_->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar_->setGeometry(120, 60, 75, 25);
    connect(btnCancelar_, &QPushButton::clicked, this, &QDialog::reject);   // Escape rejects as well

    setTabOrder(edtSenha_, btnOK_);
    setTabOrder(btnOK_, btnCancelar_);
}

void TfrmAutenticacao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without a screen the dialog stays where it was placed.
    if (QScreen* s = screen()) {
        // The frame counts the title bar too, so the whole window is centred and not just its
        // client area.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    edtSenha_->setFocus();
}

}  // namespace mk::app
