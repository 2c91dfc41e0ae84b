// A print template as the documents and the feed label interpret it, against
// one fixed record: the page settings, the variables, the text sections, the
// tables with their rows, a dated text in the template's format, then the
// label's frame and its column of blocks under "Composants"; each sheet made
// is drawn. The template is any file; only a crash or a sanitizer report is a
// finding.
#include "FuzzSupport.h"
#include "base/Compat.h"
#include "base/IniFile.h"
#include "base/SettingsFiles.h"
#include "labels/BarcodeTexts.h"
#include "labels/FeedLabelText.h"
#include "print/ClsKorvanePrint.h"
#include "print/PrintRenderer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace {

using KorvaneFunctions::GetINIValue;

// A fixed moment instead of the clock, so the same input gives the same dated text on each run.
const QDateTime kWhen(QDate(2026, 12, 14), QTime(9, 41, 27));

// Both interpreters call this after StartPrinting and before they parse anything, so the values
// are in the job when the template's texts are read.
void record(ClsKorvanePrint& job) {
    const QString ean = QStringLiteral("376000000001");
    const std::pair<const char*, QString> values[] = {
        {"ADDRESS1", QStringLiteral("Moulin de la Vère")},
        {"ADDRESS2", QStringLiteral("Route de Gaillac")},
        {"ADDRESS3", QStringLiteral("81600 Brens")},
        {"ADDRESS4", QStringLiteral("Tél. 05 63 00 00 00")},
        {"NOFAB", QStringLiteral("26-1412")},
        {"CODEFORMULE", QStringLiteral("VL18")},
        {"QUANTITE", QStringLiteral("4 000")},
        {"NOMFORMULE", QStringLiteral("Vache laitière 18 %")},
        {"COMPLEMENT", QStringLiteral("Aliment complémentaire pour bovins")},
        {"NOLOT", QStringLiteral("L261214")},
        {"POIDSNET", QStringLiteral("25")},
        {"DATEPEREMPTION", QStringLiteral("14 juin 2027")},
        {"EAN13", Labels::CodeEAN13(ean)},
        {"EAN128", Labels::CodeGS128(ean, 25, QDate(2027, 6, 14), QStringLiteral("L261214"))},
        {"TEXT128", Labels::TexteGS128(ean, 25, QDate(2027, 6, 14), QStringLiteral("L261214"))},
    };
    for (const auto& [name, value] : values) job.AddVariable(QString::fromLatin1(name), value);
}

// The five values vary what the label body receives: whole and fractional amounts, and one entry
// whose last field carries its own sentence. In listeCDC, "NULL" is a four-letter text, not a null
// string.
Labels::CorpsEtiquette corps() {
    Labels::CorpsEtiquette c;
    c.composition = QStringLiteral("Maïs (32%), tourteau de soja (18%), blé, orge, carbonate de calcium");
    c.valeurs = {{QStringLiteral("Protéine brute %val% %"), QStringLiteral("PB"), 18, 2, {}},
                 {QStringLiteral("Matières grasses brutes %val% %"), QStringLiteral("MG"), 3.5f, 2, {}},
                 {QStringLiteral("Vitamine A %val% UI"), QStringLiteral("VitA"), 12000, 5, {}},
                 {QStringLiteral("Cuivre %val% mg"), QStringLiteral("Cu"), 25, 6, QStringLiteral("Teneur en cuivre : %val% mg/kg")},
                 {QStringLiteral("Distribuer à volonté"), QStringLiteral("DIR"), 1, 10, {}}};
    c.modeEmploi = QStringLiteral("Distribuer 2 à 4 kg par vache et par jour.");
    c.typeComplement = 1;
    c.listeCDC = QStringLiteral("NULL");
    c.texteFin = QStringLiteral("À conserver dans un endroit sec.");
    return c;
}

// Closes the table and publishes what EndTable returns as a variable named after the section:
// "Lignes" gives "LIGNES.BOTTOM". Sections handled earlier in the same document ran without that
// variable.
void table(ClsKorvanePrint& job, const QString& path, const QString& section) {
    job.ParseTable(path, section);
    job.StartTable();
    // Each row has four cells, however many columns the template declares; the first cells read
    // 12.5, 25.0 and 37.5.
    for (int i = 1; i <= 3; ++i)
        job.AddRow({QString::number(i * 12.5, 'f', 1), QStringLiteral("Blé tendre %1").arg(i), QString::number(i * 1000), QStringLiteral("C%1").arg(i)});
    job.AddVariable(section.toUpper() + QStringLiteral(".BOTTOM"), KorvaneFunctions::CStr(job.EndTable(false)));
}

void dated(ClsKorvanePrint& job, const QString& path, const QString& section) {
    // The template writes the section sign where the format needs a double quote, so a sign on
    // each side of a word makes it quoted text for Format.
    const QString format = GetINIValue(path, section, QStringLiteral("Format"), QString()).replace(QChar(0x00A7), QLatin1Char('"'));
    const PrintCoords c = job.GetCoord(GetINIValue(path, section, QStringLiteral("Coord"), QString()));
    job.AddText(KorvaneFunctions::Format(kWhen, format), job.GetFont(GetINIValue(path, section, QStringLiteral("Font"), QString())), c.x, c.y,
                c.width, c.height);
}

// Takes the sections in the order sectionNames gives them and chooses the treatment by the keys
// present. The first match wins: a section with both Col1 and Format is a table, and one with none
// of the tested keys is passed over.
void document(ClsKorvanePrint& job, const QString& path) {
    job.StartPrinting(QStringLiteral("FuzzDocument"), path, QStringLiteral("X"), QString());
    record(job);
    job.NewPage();
    const KorvaneFunctions::IniFile ini(path);
    for (const QString& section : ini.sectionNames()) {
        if (section.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0) continue;
        // Each section has its own Outcome, so a program error in one leaves the following
        // sections to run and the sheets to be drawn.
        qvfuzz::Outcome([&] {
            if (section.compare(QStringLiteral("Variables"), Qt::CaseInsensitive) == 0)
                job.ParseVariables(path, section);
            else if (ini.value(section, QStringLiteral("Col1")))
                table(job, path, section);
            else if (ini.value(section, QStringLiteral("Format")))
                dated(job, path, section);
            else if (ini.value(section, QStringLiteral("Str1")))
                job.ParseText(path, section);
        });
    }
}

// Nothing is caught between these steps: an error in the Infos text skips the frame, the blocks
// and the drawing.
void label(ClsKorvanePrint& job, const QString& path) {
    job.StartPrinting(QStringLiteral("Etiquette"), path, QStringLiteral("X"), QString());
    record(job);
    job.NewPage();
    job.ParseText(path, QStringLiteral("Infos"));
    const PrintCoords frame = job.GetCoord(GetINIValue(path, QStringLiteral("Infos"), QStringLiteral("LineCoord"), QString()));
    job.AddRect(frame.x, frame.y, frame.width, frame.height, 1, 1);
    Labels::PlacerCorpsEtiquette(job, path, corps());
}

void draw(const ClsKorvanePrint& job) {
    // A few dots per millimetre are enough to run every drawing step.
    QImage image(60, 84, QImage::Format_RGB32);
    // 200 dots per metre is one dot per 5 mm, so the 60 by 84 image covers 300 by 420 mm.
    image.setDotsPerMeterX(200);
    image.setDotsPerMeterY(200);
    // Sheets are numbered from 1.
    for (int n = 1; n <= job.sheetCount(); ++n) {
        // One image serves all sheets; filling it removes the previous one and gives the first
        // defined pixels, which a new QImage lacks.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setTransform(Print::MillimetreTransform(image));
        Print::RenderSheet(painter, *job.sheet(n));
    }
}

}  // namespace

// Fontconfig keeps its caches to the end of the process, where the leak check runs.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker finds this function by its name and ignores leaks whose stack passes
    // through the library given here.
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Texts are measured with the fonts, which need the application.
    static int argc = 1;
    // Qt keeps referring to argc and argv while the application lives, so they are static too.
    static char name[] = "fuzz_print_template";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit it would outlive the database driver's own statics.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    qvfuzz::SetUp();
    qvfuzz::OpenDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = qvfuzz::InputFile(QStringLiteral("fuzz.dat"), data, size);
    // Each interpreter gets a fresh job, so variables and sheets from the document do not reach
    // the label.
    for (auto interpret : {document, label}) {
        ClsKorvanePrint job;
        qvfuzz::Outcome([&] {
            interpret(job, path);
            draw(job);
        });
        // Kept apart from the first Outcome so that the job is ended even when interpreting or
        // drawing stopped on an error.
        qvfuzz::Outcome([&] { job.EndPrinting(0, 0); });
    }
    return 0;
}
