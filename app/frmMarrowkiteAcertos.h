#pragma once
// Handlers of the main window that run a correction directly, without a tool window.
namespace mk::app {

class TfrmMarrowkite;

// "Acertar Datas Atendimentos"
void AcertarDatasAtendimentos1Click(TfrmMarrowkite& main);
// "Acertar Banco ORVIK" / "Fase 1" .. "Fase 5"
void Fase11Click(TfrmMarrowkite& main);
void Fase21Click(TfrmMarrowkite& main);
void Fase31Click(TfrmMarrowkite& main);
void Fase41Click(TfrmMarrowkite& main);
void Fase51Click(TfrmMarrowkite& main);

}  // namespace mk::app
