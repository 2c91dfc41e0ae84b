#pragma once
// A price workbook made by libxlsxwriter as a user's would be: a sheet
// "Notes" before "détail", formula codes in row 3, names in row 4, raw
// materials between "Matière Première" and "TOTAL" of column C, percentages
// in a number format with a border, totals as formulas with their cached
// values, a VBA project, and a calculation chain added afterwards. Read back
// with openpyxl and python's zipfile.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace qvtest {

inline bool HaveOpenpyxl() {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QByteArray RunPython(const char* script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// The calculation chain Excel keeps, with its relation and content type.
inline const char* kAddCalcChain = R"py(
import sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as zout:
    for i in zin.infolist():
        data = zin.read(i.filename)
        if i.filename == '[Content_Types].xml':
            data = data.replace(b'</Types>', b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
        if i.filename == 'xl/_rels/workbook.xml.rels':
            data = data.replace(b'</Relationships>', b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
        zout.writestr(i, data)
    zout.writestr('xl/calcChain.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="E10" i="2"/><c r="F10"/></calcChain>')
)py";

// The sheet "détail" of a written workbook: every cell's value, fill and
// number format, and what the package holds.
inline const char* kReadBack = R"py(
import json, sys, zipfile, hashlib, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['détail']
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and c.fill.fill_type is None:
            continue
        cells[c.coordinate] = {"value": c.value, "fill": c.fill.fgColor.rgb if c.fill.fill_type == 'solid' else None,
                               "format": c.number_format, "border": c.border.left.style}
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
out = {"cells": cells, "sheets": wb.sheetnames, "names": names,
       "vba": hashlib.sha1(z.read('xl/vbaProject.bin')).hexdigest() if 'xl/vbaProject.bin' in names else None,
       "fullCalc": b'fullCalcOnLoad="1"' in z.read('xl/workbook.xml'),
       "types": z.read('[Content_Types].xml').decode(), "rels": z.read('xl/_rels/workbook.xml.rels').decode()}
sys.stdout.write(json.dumps(out))
)py";

inline QJsonObject ReadBack(const QString& path) { return QJsonDocument::fromJson(RunPython(kReadBack, {path})).object(); }

inline QByteArray Sha1(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(); }

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes standing for a VBA project: the package carries them as they are.
inline QByteArray VbaBytes() {
    QByteArray b = QByteArray::fromHex("D0CF11E0A1B11AE1");
    for (int i = 0; i < 600; ++i) b.append(char(i * 7 % 256));
    return b;
}

// Writes the workbook at folder/name (".xlsm" carries the VBA project).
inline QString MakePriceWorkbook(const QString& folder, const QString& name = QStringLiteral("tarif.xlsm")) {
    const QString vba = folder + QStringLiteral("/vbaProject.bin");
    {
        QFile f(vba);
        f.open(QIODevice::WriteOnly);
        f.write(VbaBytes());
    }
    const QString plain = folder + QStringLiteral("/plain-") + name;
    lxw_workbook* wb = workbook_new(plain.toUtf8().constData());
    lxw_worksheet* notes = workbook_add_worksheet(wb, "Notes");
    worksheet_write_string(notes, 0, 0, "Prix au 1er décembre", nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "détail");
    lxw_format* pct = workbook_add_format(wb);
    format_set_num_format(pct, "0.000");
    format_set_border(pct, LXW_BORDER_THIN);
    // Rows and columns from 0 here: row 3 of the sheet is 2.
    worksheet_write_string(ws, 0, 2, "Tarif aliments", nullptr);
    worksheet_write_string(ws, 2, 1, "Code", nullptr);
    worksheet_write_string(ws, 2, 4, "VL18", nullptr);
    worksheet_write_string(ws, 2, 5, "PC", nullptr);
    worksheet_write_string(ws, 3, 4, "Vache 18", nullptr);
    worksheet_write_string(ws, 3, 5, "Porc", nullptr);
    worksheet_write_string(ws, 4, 2, "Matière Première", nullptr);
    const struct {
        const char *codes, *name;
        double vl, pc;
    } rows[] = {{"A12;A13", "Orge", 10, 50}, {"C7", "Son", 30, 50}, {"D8", "Colza", 60, -1}, {"N9", "Pois", -1, -1}};
    for (int i = 0; i < 4; ++i) {
        worksheet_write_string(ws, lxw_row_t(5 + i), 1, rows[i].codes, nullptr);
        worksheet_write_string(ws, lxw_row_t(5 + i), 2, rows[i].name, nullptr);
        if (rows[i].vl >= 0) worksheet_write_number(ws, lxw_row_t(5 + i), 4, rows[i].vl, pct);
        else worksheet_write_blank(ws, lxw_row_t(5 + i), 4, pct);
        if (rows[i].pc >= 0) worksheet_write_number(ws, lxw_row_t(5 + i), 5, rows[i].pc, pct);
    }
    worksheet_write_string(ws, 9, 2, "TOTAL", nullptr);
    worksheet_write_formula_num(ws, 9, 4, "=SUM(E6:E9)", nullptr, 100);
    worksheet_write_formula_num(ws, 9, 5, "=SUM(F6:F9)", nullptr, 100);
    if (name.endsWith(QLatin1String(".xlsm"))) workbook_add_vba_project(wb, vba.toUtf8().constData());
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const QString path = folder + QLatin1Char('/') + name;
    RunPython(kAddCalcChain, {plain, path});
    return path;
}

}  // namespace qvtest
