#pragma once
// TmstMaster: base of the tool windows. Centred, modal, destroyed when closed; sees every key
// before the focused control (Enter moves to the next field, Escape closes). A window holding a
// grid, a list or a log can be resized and maximised; the others keep a fixed size. Either way it
// opens inside the screen's available area.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "app/QtText.h"

class QAbstractButton;
class QStatusBar;
class QWidget;

namespace mk {
struct SystemValues;
}

namespace mk::app {

// Whether the focused control keeps Enter and Escape for itself: grids, data-aware memos and
// rich-text editors always; lookup combos, combo boxes, date pickers and edit boxes whose
// dynamic property "tag" is 1.
bool keepsKeys(const QWidget* focused, const QWidget* window);

class TmstMaster : public QDialog {
    Q_OBJECT
public:
    // componentName: the window's component name (frmRenumerarProtocolos); it becomes Formulario.
    TmstMaster(QWidget* owner, mk::SystemValues& values, const QString& componentName,
               const QString& caption = QStringLiteral("Master "));
    ~TmstMaster() override;

    QStatusBar* stbStatus() const { return stbStatus_; }
    // Area above the status bar; the tool lays its controls out in it.
    QWidget* body() const { return body_; }
    mk::SystemValues& values() const { return values_; }

    // Simple panel of the status bar (Windows-1252).
    void setStatus(const std::string& w1252);
    std::string status() const;
    // Lets the window repaint (pending events are processed).
    static void repaintNow();
    // Whether the window can be resized (it holds a grid, a list or a log); known once shown.
    bool redimensionavel() const { return redimensionavel_; }
    // Room a window may take on a screen: the available area less the window manager's frame.
    static QSize espacoUtil(const QRect& disponivel);

    void setVisible(bool visible) override;

    // Where the backup made before this window's first writing step went: a line in its log
    // (when it has one) and a lasting note at the right of the status bar. path as the file
    // system takes it.
    void mostrarBackup(const std::string& path);

    // Whether a step may write to the database. Before the first writing step of a program run
    // the backup question is asked (PerguntaBackup); steps that only read say Passo::Leitura.
    enum class Passo { Grava, Leitura };

    // Runs a button's step: the given buttons are disabled while it runs, the wait cursor is
    // shown, and an exception that escapes goes to the standard error box.
    bool runStep(std::initializer_list<QAbstractButton*> buttons, const std::function<void()>& step,
                 Passo passo = Passo::Grava);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void ajustarTamanho();

    mk::SystemValues& values_;
    QWidget* body_;
    QStatusBar* stbStatus_;
    bool centred_ = false;
    bool ajustada_ = false;
    bool redimensionavel_ = false;
};

}  // namespace mk::app
