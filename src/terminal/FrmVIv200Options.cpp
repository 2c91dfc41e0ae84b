/*
 * Edits the weighing terminal's settings kept in plugins.dat. The constructor builds the fields
 * and ends with Form_Load, which fills them from the file or from defaults; BtnOK_Click writes
 * them back, and cancelling writes nothing. The values pass only through the file, so the open
 * FrmVIv200 goes on with the settings it already holds.
 */
#include "terminal/FrmVIv200Options.h"

#include "base/Status.h"
#include "shell/WindowProcs.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

const QString Fichier = QStringLiteral("plugins.dat");
// The same section FrmVIv200 reads its title from.
const QString Section = QStringLiteral("VIv200");

// An absent key gives an empty text, so each caller chooses its own default.
QString readSetting(const QString& key) {
    return KorvaneFunctions::GetINIValue(Fichier, Section, key, QString());
}

void writeSetting(const QString& key, const QString& value) {
    KorvaneFunctions::SetINIValue(Fichier, Section, key, value);
}

// A numeric key as the dialog shows it: a whole number (16 bits, or 32 for
// the block size), or the dialog's default when absent or no number. A value
// that does not fit raises, which stops the loading there.
QString numericKeyText(const QString& key, qint32 defaut, bool large = false) {
    // The text is read as a double first and then narrowed. A value of 40000 fits the 32-bit path
    // but not the 16-bit one, which ends at 32767; that is why BufferSize is read with large. An
    // absent BufferSize gives "512".
    const QString v = readSetting(key);
    if (!KorvaneFunctions::IsNumeric(v)) return QString::number(defaut);
    return large ? QString::number(KorvaneFunctions::CLng(KorvaneFunctions::CDbl(v))) : QString::number(KorvaneFunctions::CInt(KorvaneFunctions::CDbl(v)));
}

}  // namespace

FrmVIv200Options::FrmVIv200Options(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmVIv200Options"));
    setWindowTitle(QStringLiteral("IDe 200 - Options"));
    setModal(true);

    CmbPort = KorvaneMain::Named(new QComboBox(this), "CmbPort");
    TxtParam = KorvaneMain::Named(new QLineEdit(this), "TxtParam");
    TxtInterval = KorvaneMain::Named(new QLineEdit(this), "TxtInterval");
    TxtSleepTime = KorvaneMain::Named(new QLineEdit(this), "TxtSleepTime");
    TxtSleepTime2 = KorvaneMain::Named(new QLineEdit(this), "TxtSleepTime2");
    TxtBufferSize = KorvaneMain::Named(new QLineEdit(this), "TxtBufferSize");
    TxtNbFabEnvoi = KorvaneMain::Named(new QLineEdit(this), "TxtNbFabEnvoi");
    TxtEDJ = KorvaneMain::Named(new QLineEdit(this), "TxtEDJ");
    TxtSeuilEDJ = KorvaneMain::Named(new QLineEdit(this), "TxtSeuilEDJ");
    BtnOK = KorvaneMain::Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("&Annuler"), this), "BtnAnnuler");
    BtnOK->setDefault(true);

    auto* grid = new QGridLayout;
    // One entry per line of the grid, in display order. The labels are decoded as UTF-8 because
    // some carry accents.
    const struct {
        const char* label;
        QWidget* field;
        const char* unit;
    } rows[] = {
        {"Port :", CmbPort, ""},           {"Paramètres :", TxtParam, ""},      {"Intervalle :", TxtInterval, "ms"},
        {"Tps. pause 1 :", TxtSleepTime, "ms"}, {"Tps. pause 2 :", TxtSleepTime2, "ms"}, {"Taille blocs :", TxtBufferSize, "oct"},
        {"Nb fab. envoi :", TxtNbFabEnvoi, ""}, {"Err. de jetée :", TxtEDJ, "kg"},     {"Seuil EDJ :", TxtSeuilEDJ, "kg"},
    };
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
        grid->addWidget(row.field, r, 1);
        // An empty unit adds no third cell.
        if (*row.unit) grid->addWidget(new QLabel(QString::fromUtf8(row.unit), this), r, 2);
        ++r;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnAnnuler);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons);

    connect(BtnOK, &QPushButton::clicked, this, &FrmVIv200Options::BtnOK_Click);
    connect(BtnAnnuler, &QPushButton::clicked, this, &FrmVIv200Options::BtnAnnuler_Click);
    // Last, because it writes into fields that must all exist.
    Form_Load();
}

// The port is handled first. If its value is refused, the fields below it are not filled and the
// error is reported.
void FrmVIv200Options::Form_Load() {
    Trap("FrmVIv200Options.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        CmbPort->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")});
        // Adding items to an empty combo box selects the first one; this clears it, so a refused
        // port does not look like COM1.
        CmbPort->setCurrentIndex(-1);
        const QString port = readSetting(QStringLiteral("CommPort"));
        // An absent or non-numeric port counts as 1, that is COM1. From 1 to 4 the list index is
        // one less: 3 selects index 2, COM3.
        const qint16 n = KorvaneFunctions::IsNumeric(port) ? KorvaneFunctions::CInt(KorvaneFunctions::CDbl(port)) : 1;
        if (n < 0 || n > 4) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Port série invalide : ") + port);
        CmbPort->setCurrentIndex(n - 1);  // 0 selects no port
        const QString param = readSetting(QStringLiteral("Settings"));
        // An empty stored value also brings up the default.
        TxtParam->setText(param.isEmpty() ? QStringLiteral("9600,n,8,1") : param);
        TxtInterval->setText(numericKeyText(QStringLiteral("Interval"), 500));
        TxtSleepTime->setText(numericKeyText(QStringLiteral("SleepTime"), 2000));
        TxtSleepTime2->setText(numericKeyText(QStringLiteral("SleepTime2"), 1000));
        TxtBufferSize->setText(numericKeyText(QStringLiteral("BufferSize"), 512, true));
        TxtNbFabEnvoi->setText(numericKeyText(QStringLiteral("NbFabEnvoi"), 0));
        TxtEDJ->setText(numericKeyText(QStringLiteral("EDJ"), 10));
        TxtSeuilEDJ->setText(numericKeyText(QStringLiteral("SeuilEDJ"), 40));
    });
}

void FrmVIv200Options::BtnOK_Click() {
    Trap("FrmVIv200Options.BtnOK_Click", Report, {}, [&] {
        // The reverse of the loading: COM3 at index 2 is written as 3, and no selection, index -1,
        // as 0, which Form_Load shows as no port again.
        writeSetting(QStringLiteral("CommPort"), QString::number(CmbPort->currentIndex() + 1));
        writeSetting(QStringLiteral("Settings"), TxtParam->text());
        // Pairs each key with its field, under the names Form_Load reads; a new numeric setting
        // needs an entry in both places.
        const std::pair<const char*, QLineEdit*> numbers[] = {
            {"Interval", TxtInterval}, {"SleepTime", TxtSleepTime}, {"SleepTime2", TxtSleepTime2},
            {"BufferSize", TxtBufferSize}, {"NbFabEnvoi", TxtNbFabEnvoi}, {"EDJ", TxtEDJ}, {"SeuilEDJ", TxtSeuilEDJ},
        };
        // A field that is no number leaves its key as it was.
        for (const auto& [key, field] : numbers)
            if (KorvaneFunctions::IsNumeric(field->text()))
                writeSetting(QString::fromLatin1(key), QString::number(KorvaneFunctions::CLng(KorvaneFunctions::CDbl(field->text()))));
        // Comes after all the writing, so an error raised by a write leaves the dialog open with
        // what was typed.
        accept();
        KorvaneFunctions::DoBeep();
        KorvaneFunctions::StatusText(QStringLiteral("Vous devez redémarrer Velmara pour que les nouveaux paramètres soient pris en compte"),
                              KorvaneFunctions::IconError1, 5000);
    });
}

void FrmVIv200Options::BtnAnnuler_Click() {
    // Closes without writing, so the file keeps its values.
    reject();
}
