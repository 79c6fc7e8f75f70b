// Writes .xls workbooks for the import checks and benchmark.
//   xls-gerador --de-texto ENTRADA SAIDA.xls
//       each line of ENTRADA (UTF-8) is a row; cells separated by tabs, each one "t:text",
//       "s:shared text", "n:number", "r:integer (RK)", "d:dd/mm/yyyy", "h:dd/mm/yyyy hh:mm:ss",
//       "b:" (blank) or nothing.
//   xls-gerador --atendimentos N CLIENTES SAIDA.xls SAIDA.txt SAIDA.sql
//       N service calls of subscribers 1..CLIENTES: the workbook for importar-atendimentos, the
//       same rows as text (with ID_ATENDIMENTO) for importar-planilha, and the statements the
//       program runs per row (counter, insert) for isql, each committed.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Xls.h"

using namespace mk;
using namespace mk::test;

namespace {

XlsCelula celula(const std::string& c) {
    if (c.size() < 2 || c[1] != ':') return {};
    const std::string v = c.substr(2);
    switch (c[0]) {
    case 't': return xlsTexto(v);
    case 's': return xlsTexto(v, true);
    case 'n': return xlsNumero(std::stod(v));
    case 'r': return xlsRk(std::stoi(v));
    case 'd': return xlsData(parseDate(v));
    case 'h': return xlsDataHora(parseDate(v));
    case 'b': return xlsBranco();
    default: return {};
    }
}

std::string dois(int v) { char b[8]; std::snprintf(b, sizeof b, "%02d", v); return b; }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "--de-texto") {
        std::ifstream in(a[1]);
        std::vector<std::vector<XlsCelula>> linhas;
        std::string l;
        while (std::getline(in, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            std::vector<XlsCelula> row;
            std::stringstream ss(l);
            std::string c;
            while (std::getline(ss, c, '\t')) row.push_back(celula(c));
            linhas.push_back(row);
        }
        gravarXls(a[2], linhas);
        return 0;
    }
    if (a.size() == 6 && a[0] == "--atendimentos") {
        const int n = std::stoi(a[1]), clientes = std::stoi(a[2]);
        std::vector<std::vector<XlsCelula>> linhas;
        linhas.push_back({xlsTexto("ID_CLIENTE"), xlsTexto("DT_INICIO"), xlsTexto("TP_CHAMADO"), xlsTexto("TP_SITUACAO"),
                          xlsTexto("CD_PROTOCOLO"), xlsTexto("TL_DESCRICAO")});
        std::ofstream txt(a[4], std::ios::binary), sql(a[5], std::ios::binary);
        txt << "ID_ATENDIMENTO\tID_CLIENTE\tDT_INICIO\tTP_CHAMADO\tTP_SITUACAO\tCD_PROTOCOLO\tTL_DESCRICAO\r\n";
        sql << "SET AUTODDL OFF;\n";
        for (int i = 1; i <= n; ++i) {
            const int cliente = 1 + (i * 7919) % clientes;
            const DateTime d = DateTime::ofDate(2009, 1, 1).addDays(i % 365);
            const DateTime dh = DateTime::ofDate(d.year, d.month, d.day, i % 24, i % 60, (i * 7) % 60);
            const std::string protocolo = "P" + std::to_string(i);
            const std::string descricao = "Chamado " + std::to_string(i) + " sem sinal";
            linhas.push_back({xlsRk(cliente), xlsDataHora(dh), xlsTexto("R"), xlsTexto("A"), xlsTexto(protocolo),
                              xlsTexto(descricao)});
            const std::string dataTxt = dois(dh.day) + "/" + dois(dh.month) + "/" + std::to_string(dh.year) + " " +
                                        dois(dh.hour) + ":" + dois(dh.minute) + ":" + dois(dh.second);
            txt << 1000000 + i << '\t' << cliente << '\t' << dataTxt << "\tR\tA\t" << protocolo << "\t\"" << descricao
                << "\"\r\n";
            const std::string iso = std::to_string(dh.year) + "-" + dois(dh.month) + "-" + dois(dh.day) + " " +
                                    dois(dh.hour) + ":" + dois(dh.minute) + ":" + dois(dh.second);
            sql << "UPDATE SIS_CODIGOS SET ID_CODIGO = COALESCE(ID_CODIGO, 0) + 1, DT_ATUALIZACAO = CURRENT_TIMESTAMP "
                   "WHERE TX_TABELA = 'CAB_ATENDIMENTOS' RETURNING ID_CODIGO;\nCOMMIT;\n"
                << "INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, TP_CHAMADO, TP_SITUACAO, "
                   "CD_PROTOCOLO, TL_DESCRICAO, ID_USUARIO, DT_ATUALIZACAO) VALUES ("
                << 2000000 + i << ", " << cliente << ", '" << iso << "', 'R', 'A', '" << protocolo << "', '" << descricao
                << "', 0, CURRENT_TIMESTAMP);\nCOMMIT;\n";
        }
        gravarXls(a[3], linhas);
        return 0;
    }
    std::cerr << "uso: xls-gerador --de-texto ENTRADA SAIDA.xls | --atendimentos N CLIENTES SAIDA.xls SAIDA.txt SAIDA.sql\n";
    return 2;
}
