/*
 * Turns dataset declarations into live datasets whose events run one shared set of record rules.
 * adicionar builds a dataset, hooks its events and tries to link its master; from then on the
 * dataset's events drive the rules for inserting, filling, storing and calculating a row. The
 * registry lets one module reach another's datasets by name and repeats the linking whenever a
 * module registers, so modules may be created in either order. Modules keep plain pointers to the
 * connection, the services and the registry, which must outlive them.
 */
#include "data/ModuloDados.h"

#include <algorithm>

#include "db/Session.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

// The where and order parts must bring their own keywords, since only line breaks are put between
// them; an empty part adds no blank line.
std::string DefinicaoDataset::sql() const {
    std::string s = select;
    if (!where.empty()) s += "\n" + where;
    if (!order.empty()) s += "\n" + order;
    return s;
}

// The functions keep a reference to sessao, which must outlive every copy of the result. idUsuario
// is copied here, so a later change of user in the session does not reach it.
ServicosDados servicosDaSessao(Session& sessao) {
    ServicosDados s;
    s.proximoCodigo = [&sessao](const std::string& chave) -> int64_t { return sessao.ProximoCodigo(chave); };
    s.proximaNumeracao = [&sessao](const std::string& chave) { return sessao.ProximaNumeracao(chave); };
    s.executarConsulta = [&sessao](const std::string& sql) {
        // The query is shared: a statement run here closes whatever result is still open in it.
        Dataset& q = sessao.qryConsulta();
        q.close();
        q.setSql(sql);
        q.execute();
    };
    s.idUsuario = sessao.values().IdUsuario;
    return s;
}

std::vector<std::string> DefinicaoDataset::parametros() const {
    std::vector<std::string> v;
    for (const std::string& p : split(parametro, ','))
        if (!p.empty()) v.push_back(p);
    return v;
}

// ---- registry

void RegistroModulos::registrar(ModuloDados& modulo) {
    if (std::find(modulos_.begin(), modulos_.end(), &modulo) == modulos_.end()) modulos_.push_back(&modulo);
    ligarMestres();
}

void RegistroModulos::remover(ModuloDados& modulo) {
    modulos_.erase(std::remove(modulos_.begin(), modulos_.end(), &modulo), modulos_.end());
}

// Keeps only the address, so ds must stay alive while the entry exists; a repeated name replaces
// the earlier dataset. No linking happens here: a master known only by such a name is picked up at
// the next ligarMestres.
void RegistroModulos::registrarDataset(const std::string& nomeQualificado, Dataset& ds) {
    externos_[nomeQualificado] = &ds;
}

ModuloDados* RegistroModulos::modulo(const std::string& nome) const {
    for (ModuloDados* m : modulos_)
        if (m->nome() == nome) return m;
    return nullptr;
}

// A name without a dot is searched only in atual. With a dot, the full name is tried among the
// external datasets first, so such an entry hides a module's dataset of the same name.
Dataset* RegistroModulos::dataset(const std::string& nome, const ModuloDados* atual) const {
    const auto ponto = nome.find('.');
    if (ponto == std::string::npos) {
        if (atual && atual->tem(nome)) return &const_cast<ModuloDados*>(atual)->tbl(nome);
        return nullptr;
    }
    if (auto it = externos_.find(nome); it != externos_.end()) return it->second;
    ModuloDados* m = modulo(nome.substr(0, ponto));
    const std::string ds = nome.substr(ponto + 1);
    if (m && m->tem(ds)) return &m->tbl(ds);
    return nullptr;
}

void RegistroModulos::ligarMestres() {
    for (ModuloDados* m : modulos_) m->ligarMestres();
}

// ---- module

ModuloDados::ModuloDados(std::string nome, Connection& conexao, ServicosDados& servicos, RegistroModulos& registro)
    : nome_(std::move(nome)), conexao_(&conexao), servicos_(&servicos), registro_(&registro) {}

ModuloDados::~ModuloDados() {
    // Leaves the registry first, so that name searches no longer reach this module while its
    // datasets close.
    registro_->remover(*this);
    // details first, so that no dataset outlives a master that still points to it
    for (auto it = entradas_.rbegin(); it != entradas_.rend(); ++it) (*it)->ds->close();
}

// The event handlers hold p, the address of the Entrada. It stays valid as entradas_ grows,
// because the vector moves the unique_ptr and not the object. Rules are read when an event fires,
// so those attached through regras() after this call still run.
Dataset& ModuloDados::adicionar(DefinicaoDataset def) {
    auto e = std::make_unique<Entrada>();
    e->def = std::move(def);
    e->ds = std::make_unique<Dataset>(*conexao_, e->def.nome);
    Dataset& ds = *e->ds;
    Entrada* p = e.get();
    ds.setSql(p->def.sql());
    if (!p->def.tabela.empty()) ds.setUpdateTable(p->def.tabela);
    if (p->def.somenteLeitura) ds.setReadOnly(true);
    for (const Lookup& l : p->def.lookups) ds.addCalcField(l.campo);
    for (const Calculado& c : p->def.calculados) ds.addCalcField(c.campo);

    ds.beforeInsert = [this, p](Dataset&) { antesInserir(*p); };
    ds.onNewRecord = [this, p](Dataset&) { novaLinha(*p); };
    ds.beforePost = [this, p](Dataset&) { antesPostar(*p); };
    ds.afterPost = [p](Dataset& d) {
        for (auto& r : p->regras.aposPostar) r(d);
    };
    ds.beforeDelete = [p](Dataset& d) {
        for (auto& r : p->regras.antesExcluir) r(d);
    };
    ds.afterDelete = [p](Dataset& d) {
        for (auto& r : p->regras.aposExcluir) r(d);
    };
    // Without a declared lookup or calculated field the event is not hooked, and calcular rules of
    // that dataset do not run.
    if (!p->def.lookups.empty() || !p->def.calculados.empty())
        ds.onCalcFields = [this, p](Dataset&) { calcular(*p); };

    entradas_.push_back(std::move(e));
    // Goes over the whole module, since the new dataset may be the master an earlier one was
    // waiting for.
    ligarMestres();
    return ds;
}

bool ModuloDados::tem(const std::string& dataset) const {
    return std::any_of(entradas_.begin(), entradas_.end(), [&](const auto& e) { return e->def.nome == dataset; });
}

Dataset& ModuloDados::tbl(const std::string& dataset) {
    for (auto& e : entradas_)
        if (e->def.nome == dataset) return *e->ds;
    throw Error(nome_ + "." + dataset + W(" não existe"));
}

const DefinicaoDataset& ModuloDados::definicao(const std::string& dataset) const {
    for (auto& e : entradas_)
        if (e->def.nome == dataset) return e->def;
    throw Error(nome_ + "." + dataset + W(" não existe"));
}

ModuloDados::Regras& ModuloDados::regras(const std::string& dataset) {
    for (auto& e : entradas_)
        if (e->def.nome == dataset) return e->regras;
    throw Error(nome_ + "." + dataset + W(" não existe"));
}

std::vector<std::string> ModuloDados::nomesDatasets() const {
    std::vector<std::string> v;
    for (auto& e : entradas_) v.push_back(e->def.nome);
    return v;
}

Dataset* ModuloDados::mestre(const std::string& dataset) const {
    const DefinicaoDataset& d = definicao(dataset);
    if (d.mestre.empty()) return nullptr;
    return registro_->dataset(d.mestre, this);
}

void ModuloDados::ligarMestres() {
    for (auto& e : entradas_) {
        // A link once made is kept; a master not found yet is left for a later call.
        if (e->def.mestre.empty() || e->ds->master()) continue;
        if (Dataset* m = registro_->dataset(e->def.mestre, this)) e->ds->setMaster(m, e->def.parametros());
    }
}

Value ModuloDados::valorCorrente(const std::string& origem) const {
    // The last dot separates the column: "dtmY.tblX.COLUNA" gives the dataset "dtmY.tblX" and the
    // column "COLUNA".
    const auto ponto = origem.rfind('.');
    if (ponto == std::string::npos) return {};
    Dataset* ds = registro_->dataset(origem.substr(0, ponto), this);
    const std::string coluna = origem.substr(ponto + 1);
    if (!ds || !ds->active() || !ds->hasField(coluna)) return {};
    return ds->value(coluna);
}

// ---- the common rules

// Master-first rule: a master still being inserted is stored before a detail row is added,
// then put back into editing so that the user can go on with it.
void ModuloDados::antesInserir(Entrada& e) {
    if (!e.def.mestrePrimeiro) return;
    Dataset* m = e.ds->master();
    if (!m || m->state() != DatasetState::Insert) return;
    if (m->post()) m->edit();
}

Value ModuloDados::valorPadrao(const Padrao& p) const {
    switch (p.tipo) {
    case Padrao::Tipo::Valor: return p.valor;
    case Padrao::Tipo::Hoje: return servicos_->now().date();
    case Padrao::Tipo::Agora: return servicos_->now();
    case Padrao::Tipo::AgoraSemSegundos: {
        DateTime d = servicos_->now();
        d.second = 0;
        d.msec = 0;
        return d;
    }
    case Padrao::Tipo::HoraMinuto: {
        const DateTime d = servicos_->now();
        return FormatarZeros(d.hour, 2) + ":" + FormatarZeros(d.minute, 2);
    }
    case Padrao::Tipo::Usuario: return servicos_->idUsuario;
    case Padrao::Tipo::Configuracao: {
        // The name has no dot, so the configuration row comes from this module; its dataset is
        // opened on first need.
        Dataset* cfg = registro_->dataset("tblConfiguracao", this);
        if (!cfg) return {};
        if (!cfg->active()) cfg->open();
        if (!cfg->hasField(p.origem)) return {};
        return Arredondar(cfg->value(p.origem).asCurrency()).toDouble();
    }
    case Padrao::Tipo::Corrente: return valorCorrente(p.origem);
    }
    return {};
}

// New-row rule: the key first, then the defaults in their order, then the link to the master.
void ModuloDados::novaLinha(Entrada& e) {
    Dataset& ds = *e.ds;
    if (!e.def.contador.empty() && !e.def.chave.empty() && servicos_->proximoCodigo) {
        // 0: the counter failed (reported); the key stays empty and the post is refused
        const int64_t id = servicos_->proximoCodigo(e.def.contador);
        if (id > 0) ds.setValue(e.def.chave, id);
    }
    // A default naming the key column overwrites the drawn key. Columns absent from the dataset
    // are skipped.
    for (const Padrao& p : e.def.padroes)
        if (ds.hasField(p.coluna)) ds.setValue(p.coluna, valorPadrao(p));
    // Only the first parameter feeds the link: with parametro "A,B" the new row takes the master's
    // A. A null there is not written, so a default given to the same column survives.
    if (!e.def.vinculo.empty() && ds.hasField(e.def.vinculo)) {
        Dataset* m = ds.master();
        const std::vector<std::string> ps = e.def.parametros();
        if (m && m->active() && !ps.empty() && m->hasField(ps.front())) {
            const Value v = m->value(ps.front());
            if (!v.isNull()) ds.setValue(e.def.vinculo, v);
        }
    }
    for (auto& r : e.regras.novaLinha) r(ds);
}

// Before a row is stored: document number, the dataset's own checks, stamps, required columns.
void ModuloDados::antesPostar(Entrada& e) {
    Dataset& ds = *e.ds;
    const DefinicaoDataset& d = e.def;
    // Only rows being inserted draw a number. An empty result leaves the column alone.
    if (d.numeracao != Numeracao::Nenhuma && ds.state() == DatasetState::Insert && servicos_->proximaNumeracao) {
        bufferNumeracao_ = servicos_->proximaNumeracao(d.contadorNumero);
        if (!bufferNumeracao_.empty()) {
            // The number is drawn before this test, so when SeVazio keeps a typed code the drawn
            // one still stays in bufferNumeracao_.
            const bool vazio = ds.value(d.colunaNumero).asString().empty();
            if (d.numeracao == Numeracao::Sempre || vazio) ds.setValue(d.colunaNumero, bufferNumeracao_);
        }
    }
    // These rules see the document number but not yet the stamps, and may still fill required
    // columns, which are tested last.
    for (auto& r : e.regras.antesPostar) r(ds);
    if (d.carimbos == Carimbos::Ambos && ds.hasField("ID_USUARIO")) ds.setValue("ID_USUARIO", servicos_->idUsuario);
    if (d.carimbos != Carimbos::Nenhum && ds.hasField("DT_ATUALIZACAO")) ds.setValue("DT_ATUALIZACAO", servicos_->now());

    std::vector<std::string> obrigatorios = d.obrigatorios;
    // The key goes in front so that its absence is reported before any other.
    if (!d.chave.empty()) obrigatorios.insert(obrigatorios.begin(), d.chave);
    for (const std::string& c : obrigatorios)
        if (ds.hasField(c) && ds.value(c).isNull()) {
            std::string msg = W("Campo '%s' deve ter um valor");
            msg.replace(msg.find("%s"), 2, c);
            throw Error(msg);
        }
}

namespace {
// Cuts by bytes: "abcdef" with tamanho 4 becomes "abcd". A size of 0, or a value that is not text,
// passes unchanged.
Value cortar(Value v, int tamanho) {
    if (tamanho > 0 && v.kind() == Value::Kind::Text) {
        std::string s = v.asString();
        if (int(s.size()) > tamanho) return s.substr(0, size_t(tamanho));
    }
    return v;
}
}  // namespace

// Lookups through the datasets they name (which must be open), then the dataset's own fields.
void ModuloDados::calcular(Entrada& e) {
    Dataset& ds = *e.ds;
    // Lookups run in their declared order, so one may use as chaveLocal the field an earlier one
    // filled. A missing or closed source, or a null key, stores null and so clears the field.
    for (const Lookup& l : e.def.lookups) {
        Value v;
        Dataset* origem = registro_->dataset(l.dataset, this);
        const Value chave = ds.value(l.chaveLocal);
        if (origem && origem->active() && !chave.isNull()) v = origem->lookupValue(l.chaveOrigem, chave, l.resultado);
        ds.setValue(l.campo, cortar(v, l.tamanho));
    }
    for (auto& r : e.regras.calcular) r(ds);
    for (const Calculado& c : e.def.calculados) {
        if (c.tipo == Calculado::Tipo::Texto) ds.setValue(c.campo, cortar(ds.value(c.campo), c.tamanho));
    }
}

}  // namespace mk
