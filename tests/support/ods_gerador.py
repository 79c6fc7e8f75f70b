#!/usr/bin/python3
# Writes an .ods workbook with odfpy from a JSON description (tests only):
# {"folhas": [[row, ...], ...], "mesclas": [[r, c, rows, cols], ...], "coberto": "text", "repetir": true}
# row: [cell, ...]; cell: {"t": "s"|"r"|"f"|"d"|"h"|"b"|"", "v": ...}
import json
import sys

from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import CoveredTableCell, Table, TableCell, TableRow
from odf.text import P, S, Span


def paragrafo(texto):
    # runs of spaces (and leading or trailing ones) as text:s, as office suites write them
    p = P()
    atual = ""
    i = 0
    while i < len(texto):
        if texto[i] != " ":
            atual += texto[i]
            i += 1
            continue
        j = i
        while j < len(texto) and texto[j] == " ":
            j += 1
        if j - i == 1 and i > 0 and j < len(texto):
            atual += " "
        else:
            if atual:
                p.addText(atual)
                atual = ""
            p.addElement(S(c=j - i))
        i = j
    if atual:
        p.addText(atual)
    return p


def celula(c, span=None):
    t = c.get("t", "")
    kw = {}
    if span:
        kw["numberrowsspanned"] = span[0]
        kw["numbercolumnsspanned"] = span[1]
    if t == "s":
        cel = TableCell(valuetype="string", **kw)
        for n, linha in enumerate(c["v"].split("\n")):
            cel.addElement(paragrafo(linha))
    elif t == "r":
        cel = TableCell(valuetype="string", **kw)
        p = P()
        for i, trecho in enumerate(c["v"]):
            if i % 2:
                p.addElement(Span(text=trecho))
            else:
                p.addText(trecho)
        cel.addElement(p)
    elif t == "f":
        cel = TableCell(valuetype="float", value=repr(c["v"]), **kw)
        cel.addElement(P(text=str(c["v"])))
    elif t == "d":
        cel = TableCell(valuetype="date", datevalue=c["v"], **kw)
        cel.addElement(P(text=c["v"]))
    elif t == "h":
        cel = TableCell(valuetype="time", timevalue=c["v"], **kw)
        cel.addElement(P(text=c["v"]))
    elif t == "b":
        cel = TableCell(valuetype="boolean", booleanvalue="true" if c["v"] else "false", **kw)
        cel.addElement(P(text="VERDADEIRO" if c["v"] else "FALSO"))
    else:
        cel = TableCell(**kw)
    return cel


def main():
    desc = json.load(open(sys.argv[1], encoding="utf-8"))
    repetir = desc.get("repetir", True)
    mesclas = {(m[0], m[1]): (m[2], m[3]) for m in desc.get("mesclas", [])}
    cobertas = set()
    for (r, c), (nr, nc) in mesclas.items():
        for i in range(r, r + nr):
            for j in range(c, c + nc):
                if (i, j) != (r, c):
                    cobertas.add((i, j))
    doc = OpenDocumentSpreadsheet()
    for n, linhas in enumerate(desc["folhas"]):
        tabela = Table(name="Folha%d" % (n + 1))
        largura = max([len(l) for l in linhas] + [1]) + 3
        for r, linha in enumerate(linhas):
            row = TableRow()
            cols = list(linha) + [{}] * (largura - len(linha))
            j = 0
            while j < len(cols):
                if n == 0 and (r, j) in cobertas:
                    cob = CoveredTableCell()
                    if desc.get("coberto"):
                        cob = CoveredTableCell(valuetype="string")
                        cob.addElement(P(text=desc["coberto"]))
                    row.addElement(cob)
                    j += 1
                    continue
                span = mesclas.get((r, j)) if n == 0 else None
                k = j + 1
                if repetir and not span:
                    while (k < len(cols) and cols[k] == cols[j] and not (n == 0 and (r, k) in cobertas)
                           and not mesclas.get((r, k))):
                        k += 1
                cel = celula(cols[j], span)
                if k - j > 1:
                    cel.setAttribute("numbercolumnsrepeated", k - j)
                row.addElement(cel)
                j = k
            tabela.addElement(row)
        if repetir:
            vazia = TableRow(numberrowsrepeated=1000)
            vazia.addElement(TableCell(numbercolumnsrepeated=largura))
            tabela.addElement(vazia)
        doc.spreadsheet.addElement(tabela)
    doc.save(sys.argv[2])


main()
