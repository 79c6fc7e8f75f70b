#pragma once
// TfrmMarrowkite: the main window with its warnings, status bar, menu and access dialog.
#include <functional>
#include <map>
#include <vector>

#include <QMainWindow>
#include <QSet>

#include "app/AppContext.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QDialog;
class QPushButton;

namespace mk::app {

class TfrmAutenticacao;
class TfrmMarrowkite;

// What a menu entry runs: opens a tool window (openWindow<T>) or runs a correction directly.
using MenuHandler = void (*)(TfrmMarrowkite&);

enum class MenuKind {
    Menu,        // menu of the menu bar
    Submenu,     // entry that opens a submenu
    Entry,       // entry with a handler; disabled while its handler is missing
    Check,       // entry with a check mark, toggled by each click
    Inert,       // entry that does nothing when clicked
    Hidden,      // entry that is not visible
    Separator
};

struct MenuItem {
    int level;             // 0 menu bar, 1 entry of a menu, 2 entry of a submenu
    MenuKind kind;
    const char* name;      // component name ("" for separators)
    const char* caption;   // UTF-8
    MenuHandler handler;   // nullptr: not available (the entry is disabled)
};

// The menu in display order (app/MenuTable.cpp).
const std::vector<MenuItem>& menuItems();

class TfrmMarrowkite : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMarrowkite(AppContext& context, QWidget* parent = nullptr);
    ~TfrmMarrowkite() override;

    AppContext& context() const { return context_; }

    // Component lookups (menus by their component name, entries by theirs).
    QAction* menuAction(const QString& name) const;
    QMenu* menu(const QString& name) const;
    QLabel* statusPanel(int index) const;
    TfrmAutenticacao* accessDialog() const { return autenticacao_; }

    // Check mark of "Verificar se ja foi Inicializado" (read by the initialisation).
    bool verificarInicializacao() const;

    // Gives an entry a handler (enables it); an empty handler disables it again.
    void setHandler(const QString& name, std::function<void(TfrmMarrowkite&)> handler);

    // Creates a tool window owned by this window and shows it modally; windows that delete
    // themselves on close are gone when this returns. A failure to create it shows the error box.
    void openToolWindow(const std::function<QDialog*(QWidget* owner)>& create);

    template <class Window>
    static void openWindow(TfrmMarrowkite& main) {
        main.openToolWindow([&main](QWidget* owner) -> QDialog* { return new Window(owner, main.context()); });
    }

    // Show handler: status bar, caption, access dialog. Returns whether the code was accepted;
    // a refused code closes the window.
    bool formShow();

    // "Simular (não grava nada)" and "Cancelar" of the corrections this window runs directly
    // (Inicializar, Acertar Datas Atendimentos, the phases of Acertar Banco ORVIK).
    QCheckBox* chkSimular() const { return chkSimular_; }
    QPushButton* btnCancelar() const { return btnCancelar_; }
    bool cancelamentoPedido() const { return cancelar_; }
    // The running correction stopped on a cancel (the tool said so).
    void marcarParada() { parou_ = true; }
    bool parou() const { return parou_; }
    bool correcaoRodando() const { return rodando_; }
    // While a correction runs: "Cancelar" on, the menu and the check box off, closing refused.
    void iniciarCorrecao();
    void terminarCorrecao();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void trigger(const QString& name);

    AppContext& context_;
    QLabel* panels_[2] = {nullptr, nullptr};
    TfrmAutenticacao* autenticacao_ = nullptr;
    std::map<QString, std::function<void(TfrmMarrowkite&)>> handlers_;
    bool shown_ = false;
    QSet<QString> entries_;
    QCheckBox* chkSimular_ = nullptr;
    QPushButton* btnCancelar_ = nullptr;
    QLabel* lblAvisoSimulacao_ = nullptr;
    bool cancelar_ = false;
    bool parou_ = false;
    bool rodando_ = false;
};

}  // namespace mk::app
