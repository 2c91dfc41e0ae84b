// A price workbook's parts from outside: the package relations, the workbook,
// its relations, the sheet, the shared strings and the styles, separated in
// the input by NUL bytes. Read, searched for its markers, set beside a few
// formulas and written into (in memory) with fills.
#include "FuzzSupport.h"
#include "formulas/PriceImport.h"
#include "formulas/PriceWorkbook.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* names[] = {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                  "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"};
    const QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    QMap<QString, QByteArray> parts;
    for (qsizetype i = 0; i < pieces.size() && i < 6; ++i) parts.insert(QString::fromLatin1(names[i]), pieces[i]);
    qvfuzz::Outcome([&] {
        Formulas::ClasseurTarif wb;
        wb.OuvrirParties(parts);
        for (int r = 1; r <= 12; ++r)
            for (int c = 1; c <= 8; ++c) (void)wb.Texte(r, c);
        Formulas::ImportTarif imp(wb);
        if (!imp.TrouverLignesMP()) return;
        Formulas::AllixFormule f;
        f.code = QStringLiteral("VL18");
        f.composants = {{QStringLiteral("A12"), QString(), 12.5f}, {QStringLiteral("C7"), QString(), 87.5f}};
        Formulas::AllixFormule g = f;
        g.code = wb.Texte(3, 6);
        imp.Lire({f, g});
        for (Formulas::FormuleTarif& t : imp.formules) t.coche = true;
        (void)imp.Ecrire([](const QString&) {});
        (void)imp.Ecrire({});
    });
    return 0;
}
