#pragma once
// Handler of the main window's entry "Inicializar": the initialisation of the cable module's
// database runs in the main window, with the check item "Verificar se ja foi Inicializado".

namespace mk::app {

class TfrmMarrowkite;

void Iniciarlizar1Click(TfrmMarrowkite& main);

}  // namespace mk::app
