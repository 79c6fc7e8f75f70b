/*
 * Shows the program's message and question boxes and ends the process. A box lives on the stack
 * and runs with exec(), so the caller waits until the user has answered. Text comes in as
 * Windows-1252 and passes through toQ or messageToQ.
 */
#include "app/FrontEndQt.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/QtText.h"

namespace mk::app {

QString applicationTitle() {
    return QStringLiteral("Marrowkite");
}

QString defaultTitle(mk::BoxKind kind) {
    switch (kind) {
    case mk::BoxKind::Plain: return applicationTitle();
    case mk::BoxKind::Error: return QStringLiteral("Erro");
    case mk::BoxKind::Warning: return QStringLiteral("Aviso");
    case mk::BoxKind::Information: return u8("Informação");
    }
    return applicationTitle();
}

QWidget* boxParent() {
    // A modal window comes first because a box placed over another window would end up behind it.
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

QtFrontEnd::QtFrontEnd(std::function<void(int)> terminate) : terminate_(std::move(terminate)) {}

void QtFrontEnd::showMessage(mk::BoxKind kind, const std::string& text, const std::string& title) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (kind == mk::BoxKind::Error) icon = QMessageBox::Critical;
    else if (kind == mk::BoxKind::Warning) icon = QMessageBox::Warning;
    else if (kind == mk::BoxKind::Information) icon = QMessageBox::Information;
    QMessageBox box(icon, title.empty() ? defaultTitle(kind) : toQ(title), messageToQ(text),
                    QMessageBox::NoButton, boxParent());
    // Plain text keeps Qt from reading a message that contains tags as rich text.
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

bool QtFrontEnd::askYesNo(const std::string& text, const std::string& title) {
    return perguntarSimNao(text, title, false);
}

bool perguntarSimNao(const std::string& text, const std::string& title, bool padraoSim) {
    // The escapes are the Windows-1252 bytes that toQ expects; UTF-8 here would come out garbled.
    QMessageBox box(QMessageBox::Question, toQ(title.empty() ? std::string("Confirma\xE7\xE3o") : title),
                    messageToQ(text), QMessageBox::NoButton, boxParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton* sim = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton* nao = box.addButton(u8("&Não"), QMessageBox::NoRole);
    box.setDefaultButton(padraoSim ? sim : nao);
    box.setEscapeButton(nao);
    box.exec();
    // With custom buttons the result of exec() is opaque, so the clicked button itself is
    // compared.
    return box.clickedButton() == sim;
}

void QtFrontEnd::endProgram(int exitCode) {
    if (terminate_) terminate_(exitCode);
    // Reached when terminate_ is empty or returns. _Exit runs no destructors or atexit handlers,
    // so buffered output must be flushed first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace mk::app
