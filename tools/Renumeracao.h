#pragma once
// What the subscriber renumbering tools share: the preview list, the staging file of the new
// numbers, the tool's own connection and the flag of a step that runs.
#include <memory>

#include "tools/PreviewList.h"
#include "tools/StagingStore.h"
#include "tools/ToolUi.h"

namespace mk {

class Connection;
struct Rows;

class Renumeracao {
public:
    explicit Renumeracao(ToolContext ctx);
    virtual ~Renumeracao();

    PreviewList& lista() { return lista_; }
    StagingStore& staging() { return staging_; }
    bool running() const { return running_; }

protected:
    // Opens the list with the rows (id_cliente, codigo_antigo) read and the new code staged for
    // each, packed as they are read (each row read is let go), and says how many there are.
    void abrirListaClientes(Rows& r);

    ToolContext ctx_;
    std::unique_ptr<Connection> ZConnection_;
    PreviewList lista_;
    StagingStore staging_;
    bool running_ = false;
};

}  // namespace mk
