/*
 * Brings together three maintenance jobs: fetching a newer release, starting a backup and
 * restoring one from the server's list. Form_Load fills the window from the saved settings and
 * asks for the restore list; the ticks and the path are saved by BtnOK_Click, while a backup uses
 * them as they stand on screen. The FTP options have their own dialog and are saved as soon as it
 * is accepted. A double click on the list runs the whole restore: confirmation, download to an
 * archive file, a look inside, then extraction, with RestoreGauge showing progress and passing on
 * the user's wish to stop. m_rows must keep the order of the tree, as the clicked row is found by
 * its index.
 */
#include "maintenance/FrmKorvaneUpdate.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "base/Platform.h"
#include "base/Services.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "base/TempFiles.h"
#include "base/UiServices.h"
#include "base/UpdateReply.h"
#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/SiteSettings.h"
#include "data/StoredPassword.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/DatabaseRestore.h"
#include "shell/CommandRegistry.h"
#include "shell/MainState.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

using KorvaneFunctions::GetSetting;
using KorvaneFunctions::Report;
using KorvaneFunctions::SaveSetting;
using KorvaneFunctions::Trap;
using KorvaneMain::Named;

namespace {

// Every setting this window reads or writes by itself, the ticks, the path and the FTP options
// alike, sits in this section.
const QString kSection = QStringLiteral("Backup");
// The key of the FTP password in the password store.
const QString kFtpPasswordKey = QStringLiteral("FTP");

QLabel* picture(QWidget* parent, const char* name, const char* file) {
    auto* label = Named(new QLabel(parent), name);
    // An empty path means no picture: the label then stays blank but keeps its place in the
    // layout. Scaling keeps the proportions, so a 64 x 48 picture becomes 32 x 24.
    const QString path = KorvaneFunctions::GetFilePath(QStringLiteral("Icons/Status/") + QLatin1String(file), false);
    if (!path.isEmpty()) label->setPixmap(QPixmap(path).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignTop);
    return label;
}

bool ticked(const QCheckBox* box) { return box->isChecked(); }

// Counts 1048576 bytes to the Mo, with one decimal and a comma: 1572864 bytes give "1,5 Mo".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" Mo"); }

// A restore's step in the status bar: its text, what is done of it and the
// gauge, a few times a second; whether to go on (Escape not pressed).
class RestoreGauge {
public:
    // The clock has to run before show() asks for its elapsed time. m_step starts empty, so the
    // first named step is displayed without waiting.
    explicit RestoreGauge(KorvaneFunctions::LongWork& work) : m_work(work) { m_shown.start(); }
    // Called from the download and from the extraction, possibly very often. The bar is rewritten
    // when the step changes or after 200 ms, at most about five times a second within one step.
    // The return value tells the caller whether to go on.
    bool show(const QString& step, qint64 done, qint64 total) {
        if (step != m_step || m_shown.elapsed() >= 200) {
            m_step = step;
            m_shown.restart();
            QString text = step;
            // Tables for the check and pg_restore's load, bytes for the rest.
            const bool tables = step.startsWith(QLatin1String("Vérification")) || (total > 0 && total < 10000 && !step.startsWith(QLatin1String("Télé")));
            // A step with 3 done of 42 reads " : 3 sur 42 tables"; 52428800 bytes done of
            // 104857600 read " : 50,0 Mo sur 100,0 Mo". When the total is unknown (zero or
            // negative), only the amount done is shown, and nothing at all while that is zero too.
            if (done >= 0 && total > 0)
                text += tables ? QStringLiteral(" : %1 sur %2 tables").arg(done).arg(total)
                               : QStringLiteral(" : ") + megabytes(done) + QStringLiteral(" sur ") + megabytes(total);
            else if (done > 0)
                text += QStringLiteral(" : ") + megabytes(done);
            KorvaneFunctions::StatusText(text + QStringLiteral("... (Échap pour arrêter)"), KorvaneFunctions::IconWait2, 0);
            // An unknown total gives 0 instead of a division by zero, and a negative amount done
            // counts as 0; 25 of 200 gives 12.5.
            double percent = total > 0 ? 100.0 * double(qMax<qint64>(done, 0)) / double(total) : 0.0;
            KorvaneFunctions::StatusProgress(percent);
        }
        // Checked on each call, outside the 200 ms limit, so a stop is not held back by the
        // display. Once set, m_stopped is not cleared, and each later call also answers false.
        if (m_work.Stopped()) m_stopped = true;
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }
    // Puts the gauge back to zero and leaves the text alone, since the caller writes the final
    // message itself.
    void end() {
        double none = 0;
        KorvaneFunctions::StatusProgress(none);
    }

private:
    // Held by reference: show() must not be called once LstRestore_DblClick has reset its
    // LongWork. end() does not use it.
    KorvaneFunctions::LongWork& m_work;
    QElapsedTimer m_shown;
    QString m_step;
    bool m_stopped = false;
};

}  // namespace

FrmKorvaneUpdate::FrmKorvaneUpdate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmKorvaneUpdate"));
    setWindowTitle(QStringLiteral("Maintenance"));
    // Closing unloads it: the next opening reads the settings and the restore list again.
    setAttribute(Qt::WA_DeleteOnClose);

    FrameUpdate = Named(new QGroupBox(QStringLiteral("Mise à jour"), this), "FrameUpdate");
    PctUpdate = picture(FrameUpdate, "PctUpdate", "20-update.png");
    LblUpdate = Named(new QLabel(QStringLiteral("Aucune mise à jour du produit n'est disponible."), FrameUpdate), "LblUpdate");
    BtnUpdate = Named(new QPushButton(QStringLiteral("Mise à jour"), FrameUpdate), "BtnUpdate");
    // Stays off until Form_Load finds a release number above that of the running program.
    BtnUpdate->setEnabled(false);
    auto* u = new QHBoxLayout(FrameUpdate);
    u->addWidget(PctUpdate);
    u->addWidget(LblUpdate, 1);
    u->addWidget(BtnUpdate);

    FrameBackup = Named(new QGroupBox(QStringLiteral("Sauvegarde"), this), "FrameBackup");
    PctBackup = picture(FrameBackup, "PctBackup", "01-save1.png");
    LblBackup = Named(new QLabel(QStringLiteral("Sélectionnez les données à sauvegarder (pour ce poste) :"), FrameBackup), "LblBackup");
    ChkDatabase = Named(new QCheckBox(QStringLiteral("Base de données :"), FrameBackup), "ChkDatabase");
    TxtDatabase = Named(new QLineEdit(FrameBackup), "TxtDatabase");
    BtnDatabase = Named(new QPushButton(QStringLiteral("..."), FrameBackup), "BtnDatabase");
    BtnDatabase->setFixedWidth(30);
    ChkSettings = Named(new QCheckBox(QStringLiteral("Paramètres locaux"), FrameBackup), "ChkSettings");
    ChkPrinter = Named(new QCheckBox(QStringLiteral("Fichiers d'imprimante"), FrameBackup), "ChkPrinter");
    ChkLog = Named(new QCheckBox(QStringLiteral("Journal des erreurs"), FrameBackup), "ChkLog");
    BtnBackup = Named(new QPushButton(QStringLiteral("&Sauvegarder"), FrameBackup), "BtnBackup");
    BtnOptions = Named(new QPushButton(QStringLiteral("O&ptions"), FrameBackup), "BtnOptions");
    auto* b = new QGridLayout(FrameBackup);
    b->addWidget(PctBackup, 0, 0, 5, 1);
    b->addWidget(LblBackup, 0, 1, 1, 3);
    b->addWidget(ChkDatabase, 1, 1);
    b->addWidget(TxtDatabase, 1, 2);
    b->addWidget(BtnDatabase, 1, 3);
    b->addWidget(ChkSettings, 2, 1, 1, 3);
    b->addWidget(ChkPrinter, 3, 1, 1, 3);
    b->addWidget(ChkLog, 4, 1, 1, 3);
    auto* backupButtons = new QHBoxLayout;
    backupButtons->addStretch();
    backupButtons->addWidget(BtnOptions);
    backupButtons->addWidget(BtnBackup);
    b->addLayout(backupButtons, 5, 1, 1, 3);

    FrameRestore = Named(new QGroupBox(QStringLiteral("Restauration"), this), "FrameRestore");
    PctRestore = picture(FrameRestore, "PctRestore", "19-download.png");
    LstRestore = Named(new QTreeWidget(FrameRestore), "LstRestore");
    LstRestore->setRootIsDecorated(false);
    LstRestore->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Date & heure"), QStringLiteral("Données"), QStringLiteral("Version"),
                                 QStringLiteral("Commentaire")});
    LstRestore->header()->setStretchLastSection(true);
    auto* r = new QHBoxLayout(FrameRestore);
    r->addWidget(PctRestore);
    r->addWidget(LstRestore, 1);

    BtnOK = Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnFermer = Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnFermer);
    auto* main = new QVBoxLayout(this);
    main->addWidget(FrameUpdate);
    main->addWidget(FrameBackup);
    main->addWidget(FrameRestore, 1);
    main->addLayout(buttons);
    resize(600, 540);

    // clicked answers the user only; setChecked does not emit it. Form_Load can thus tick the
    // boxes without running these handlers, and has to call one itself afterwards.
    connect(ChkDatabase, &QCheckBox::clicked, this, &FrmKorvaneUpdate::ChkDatabase_Click);
    connect(ChkSettings, &QCheckBox::clicked, this, &FrmKorvaneUpdate::ChkSettings_Click);
    connect(ChkPrinter, &QCheckBox::clicked, this, &FrmKorvaneUpdate::ChkPrinter_Click);
    connect(ChkLog, &QCheckBox::clicked, this, &FrmKorvaneUpdate::ChkLog_Click);
    connect(BtnDatabase, &QPushButton::clicked, this, &FrmKorvaneUpdate::BtnDatabase_Click);
    connect(BtnBackup, &QPushButton::clicked, this, &FrmKorvaneUpdate::BtnBackup_Click);
    connect(BtnOptions, &QPushButton::clicked, this, &FrmKorvaneUpdate::BtnOptions_Click);
    connect(BtnUpdate, &QPushButton::clicked, this, &FrmKorvaneUpdate::BtnUpdate_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmKorvaneUpdate::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmKorvaneUpdate::BtnFermer_Click);
    // The slot takes no argument and works on the tree's current item.
    connect(LstRestore, &QTreeWidget::itemDoubleClicked, this, &FrmKorvaneUpdate::LstRestore_DblClick);
    // Runs last because it needs the widgets created above, and it makes requests before the
    // window has been returned to its caller.
    Form_Load();
}

void FrmKorvaneUpdate::Form_Load() {
    Trap("FrmKorvaneUpdate.Form_Load", Report, {}, [&] {
        using namespace KorvaneFunctions;
        using namespace KorvaneMain;
        KorvaneMain::InitForm(this);
        // Zero stands for "not asked yet". The number outlives this window, so once it is known,
        // reopening the window does not ask again. GetNewVersion is also given NewestVersionText,
        // which BtnUpdate_Click uses as the download address. Without an update service the number
        // stays 0.
        if (NewestRelease == 0) {
            if (KorvaneFunctions::UpdateServices* update = KorvaneFunctions::services::update.get()) {
                const qint32 newest = update->GetNewVersion(NewestVersionText);
                NewestRelease = newest;
            }
        }
        // Strictly greater: with the same release the text and the disabled button stay as the
        // constructor set them.
        if (NewestRelease > ProgramRelease) {
            LblUpdate->setText(QStringLiteral("Une nouvelle version du produit est disponible !"));
            QFont bold = LblUpdate->font();
            bold.setBold(true);
            LblUpdate->setFont(bold);
            BtnUpdate->setEnabled(true);
        }
        const std::pair<QCheckBox*, const char*> boxes[] = {
            {ChkDatabase, "Database"}, {ChkSettings, "Settings"}, {ChkPrinter, "Printer"}, {ChkLog, "Log"}};
        for (const auto& [box, key] : boxes) {
            const QString v = GetSetting(kSection, QString::fromLatin1(key));
            // A missing setting and "0" both leave the box unticked; any other text ticks it.
            // BtnOK_Click writes "1" or "0".
            box->setChecked(!(v.isEmpty() || v == QLatin1String("0")));
        }
        TxtDatabase->setText(GetSetting(kSection, QStringLiteral("DatabasePath")));
        // Brings the path field, its button and the backup button in line with the ticks just
        // loaded, as setChecked has not run the handlers.
        ChkDatabase_Click();
        // Lets waiting events through before fillRestoreList, whose request holds the thread until
        // the reply is there.
        QCoreApplication::processEvents();
        fillRestoreList();
    });
}

void FrmKorvaneUpdate::ChkDatabase_Click() {
    Trap("FrmKorvaneUpdate.ChkDatabase_Click", Report, {}, [&] {
        if (ticked(ChkDatabase)) KorvaneMain::EnableField(TxtDatabase);
        else KorvaneMain::DisableField(TxtDatabase);
        BtnDatabase->setEnabled(ticked(ChkDatabase));
        // Goes on to the common check, so one call to this handler refreshes both the path field
        // and the backup button.
        ChkLog_Click();
    });
}

void FrmKorvaneUpdate::ChkSettings_Click() { ChkLog_Click(); }
void FrmKorvaneUpdate::ChkPrinter_Click() { ChkLog_Click(); }

// Common end of the four box handlers: whichever box changes, the backup button is worked out
// afresh from all of them.
void FrmKorvaneUpdate::ChkLog_Click() {
    Trap("FrmKorvaneUpdate.ChkLog_Click", Report, {}, [&] {
        // The bools add up as integers, so two ticks give 2 and a single one is enough. With none
        // the button is off, and a click on it therefore has at least one letter to put in kinds.
        BtnBackup->setEnabled(ticked(ChkDatabase) + ticked(ChkSettings) + ticked(ChkPrinter) + ticked(ChkLog) >= 1);
    });
}

void FrmKorvaneUpdate::BtnDatabase_Click() {
    Trap("FrmKorvaneUpdate.BtnDatabase_Click", Report, {}, [&] {
        const QString folder = KorvaneFunctions::Ui().folderName(QStringLiteral("Choisissez un dossier"), TxtDatabase->text());
        // An empty answer keeps the path already in the field.
        if (!folder.isEmpty()) TxtDatabase->setText(folder);
    });
}

void FrmKorvaneUpdate::BtnBackup_Click() {
    Trap("FrmKorvaneUpdate.BtnBackup_Click", Report, {}, [&] {
        const std::optional<QString> comment = KorvaneFunctions::InputBox(QStringLiteral("Saisissez un commentaire pour cette sauvegarde :"),
                                                            QStringLiteral("Sauvegarder"), QStringLiteral("Sauvegarde manuelle"));
        // Cancelling gives no value and clearing the field gives an empty one; both give up the
        // backup.
        if (!comment || comment->isEmpty()) return;
        // One letter for each kind of data, in this fixed order: the database and the log ticked
        // alone give "BL".
        QString kinds;
        if (ticked(ChkDatabase)) kinds += QLatin1Char('B');
        if (ticked(ChkSettings)) kinds += QLatin1Char('S');
        if (ticked(ChkPrinter)) kinds += QLatin1Char('P');
        if (ticked(ChkLog)) kinds += QLatin1Char('L');
        // Takes the ticks and the path from the screen, saved or not, and passes the path even
        // when the database is not ticked. Without a backup service nothing is started.
        if (KorvaneFunctions::BackupServices* backup = KorvaneFunctions::services::backup.get()) backup->StartBackup(*comment, kinds, TxtDatabase->text());
    });
}

void FrmKorvaneUpdate::BtnOptions_Click() {
    Trap("FrmKorvaneUpdate.BtnOptions_Click", Report, {}, [&] {
        Saisie dlg(this);
        // The fields count from 1 in the order of these calls, server 1 to passive mode 6. The
        // Value() calls below rely on those numbers, so a field added in between means renumbering
        // them.
        dlg.Add(QStringLiteral("Serveur"), Saisie::Text, GetSetting(kSection, QStringLiteral("FTPServer")), 255, QStringLiteral("noempty"));
        dlg.Add(QStringLiteral("Port"), Saisie::Text, GetSetting(kSection, QStringLiteral("FTPPort")), 10, QStringLiteral("noempty numeric"));
        dlg.Add(QStringLiteral("Identifiant"), Saisie::Text, GetSetting(kSection, QStringLiteral("FTPUser")));
        // The setting holds a reference to the password store, as written below, so it passes
        // through FromSetting before it is put in the field.
        dlg.Add(QStringLiteral("Mot de passe"), Saisie::Password,
                KorvaneData::StoredPassword::FromSetting(GetSetting(kSection, QStringLiteral("FTPPass"))));
        dlg.Add(QStringLiteral("Dossier"), Saisie::Text, GetSetting(kSection, QStringLiteral("FTPPath")));
        // Only an exact "1" ticks the box; a missing setting counts as not passive.
        dlg.Add(QStringLiteral("Mode passif"), Saisie::CheckBox,
                GetSetting(kSection, QStringLiteral("FTPPasv")) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"));
        dlg.SetFocusField(dlg.Txt(1));
        KorvaneFunctions::ShowModal(dlg);
        // Nothing has been saved up to here, so cancelling leaves all six options as they were. An
        // empty port has the same effect.
        if (!dlg.OK() || dlg.Value(2).toString().isEmpty()) return;
        SaveSetting(kSection, QStringLiteral("FTPServer"), dlg.Value(1).toString());
        SaveSetting(kSection, QStringLiteral("FTPPort"), dlg.Value(2).toString());
        SaveSetting(kSection, QStringLiteral("FTPUser"), dlg.Value(3).toString());
        // The password goes to the password store; the setting only points at it.
        KorvaneData::StoredPassword::Write(kFtpPasswordKey, dlg.Value(4).toString());
        // Saved after the store has been written: if Write throws, the setting keeps its earlier
        // value.
        SaveSetting(kSection, QStringLiteral("FTPPass"), KorvaneData::StoredPassword::Reference(kFtpPasswordKey));
        SaveSetting(kSection, QStringLiteral("FTPPath"), dlg.Value(5).toString());
        // toInt gives 0 for text that is not a number, which is then saved as "0".
        SaveSetting(kSection, QStringLiteral("FTPPasv"), dlg.Value(6).toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        KorvaneFunctions::StatusText(QStringLiteral("Paramètres modifiés !"), KorvaneFunctions::IconSave1, 5000);
    });
}

// Asks first, downloads the installer into a folder of its own, then opens that folder for the
// user. Each outcome is shown in LblUpdate.
void FrmKorvaneUpdate::BtnUpdate_Click() {
    Trap("FrmKorvaneUpdate.BtnUpdate_Click", Report, {}, [&] {
        const QString installer = KorvaneMain::NewestVersionText.trimmed();
        const QString question = QStringLiteral("Pour installer cette mise à jour, elle sera téléchargée puis présentée dans son dossier. "
                                                "Souhaitez-vous continuer ?");
        if (KorvaneFunctions::MsgBox(question, KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Mise à jour")) != KorvaneFunctions::MsgAnswer::Yes)
            return;
        // Keeps a second click from starting another download. The failure branch turns the button
        // on again; after a success it stays off.
        BtnUpdate->setEnabled(false);
        LblUpdate->setText(QStringLiteral("Téléchargement en cours..."));
        QCoreApplication::processEvents();
        // Code comes only from the web service's own host, over HTTPS, and is never run here.
        const QString service = KorvaneData::GetWSURL(QString());
        QString why;
        KorvaneFunctions::HttpResult got;
        // With an address that does not pass, no request is made and got stays as it was
        // constructed, which leads to the failure branch.
        if (KorvaneFunctions::TrustedServiceAddress(installer, service, &why))
            got = KorvaneFunctions::HttpDownload(installer, KorvaneData::ProductTitle, KorvaneFunctions::HttpTimeoutMs, false);
        // A redirect may end at another address than the one asked for, so the one finally reached
        // goes through the same check. When none is given, the requested address stands in.
        const QString landed = got.finalUrl.isEmpty() ? installer : got.finalUrl;
        if (!got.ok || got.body.isEmpty() || !KorvaneFunctions::TrustedServiceAddress(landed, service, &why)) {
            LblUpdate->setText(QStringLiteral("Erreur lors du téléchargement."));
            BtnUpdate->setEnabled(true);
            return;
        }
        const QString folder = KorvaneFunctions::PrivateTempFolder();
        // Joined as it is, with no separator added: the folder's path has to end with one.
        const QString target = folder + KorvaneFunctions::UpdateFileName(installer);
        // Clears a file of the same name left by an earlier download before the new one is
        // written.
        QFile::remove(target);
        KorvaneFunctions::WriteNewFile(target, got.body);
        LblUpdate->setText(QStringLiteral("Nouvelle version téléchargée : ") + target);
        // Opens the folder and not the file: starting the installer is left to the user.
        KorvaneFunctions::SysShell().open(folder);
    });
}

// Saves the ticks as "1" or "0", the form Form_Load expects. close() comes after the last save, so
// a save that throws skips it and the window stays open with its entries.
void FrmKorvaneUpdate::BtnOK_Click() {
    Trap("FrmKorvaneUpdate.BtnOK_Click", Report, {}, [&] {
        SaveSetting(kSection, QStringLiteral("Database"), ticked(ChkDatabase) ? QStringLiteral("1") : QStringLiteral("0"));
        SaveSetting(kSection, QStringLiteral("Settings"), ticked(ChkSettings) ? QStringLiteral("1") : QStringLiteral("0"));
        SaveSetting(kSection, QStringLiteral("Printer"), ticked(ChkPrinter) ? QStringLiteral("1") : QStringLiteral("0"));
        SaveSetting(kSection, QStringLiteral("Log"), ticked(ChkLog) ? QStringLiteral("1") : QStringLiteral("0"));
        SaveSetting(kSection, QStringLiteral("DatabasePath"), TxtDatabase->text());
        close();
    });
}

// Leaves without saving the ticks or the path. FTP options accepted in their dialog are already
// saved and are not undone.
void FrmKorvaneUpdate::BtnFermer_Click() { close(); }

// Fills the tree and m_rows together, entry by entry, so that the tree's row 2 is m_rows.at(2).
// LstRestore_DblClick depends on this: sorting or filtering only one of them would restore the
// wrong backup.
void FrmKorvaneUpdate::fillRestoreList() {
    LstRestore->clear();
    m_rows.clear();
    const QString reply = KorvaneFunctions::HTTPGet(Maintenance::RestoreListAddress(), KorvaneData::ProductTitle, false);
    // Both lists were emptied above, so without a reply there is no row to restore from, and no
    // old one remains.
    if (reply.isEmpty()) return;
    m_rows = Maintenance::ParseRestoreList(reply);
    for (const Maintenance::RestoreRow& row : std::as_const(m_rows))
        LstRestore->addTopLevelItem(new QTreeWidgetItem(QStringList{row.id, row.when, row.kind, row.version, row.comment}));
    // Gives the double click handler a current item from the start.
    if (LstRestore->topLevelItemCount() > 0) LstRestore->setCurrentItem(LstRestore->topLevelItem(0));
    // The comment gets what the short columns leave.
    for (int c = 0; c < 4; ++c) LstRestore->resizeColumnToContents(c);
}

// Runs one restore from beginning to end. Everything up to the confirmations can be left without a
// trace in the settings or the data; then come the download, a check that the archive opens and
// holds files, and ExtractRestore, which does the actual work. Each way out after the download
// begins leaves its own message in the status bar.
void FrmKorvaneUpdate::LstRestore_DblClick() {
    // Events are still handled while a restore is running, so another double click can arrive in
    // the middle of it; it is ignored.
    if (m_restoring) return;
    Trap("FrmKorvaneUpdate.LstRestore_DblClick", Report, {}, [&] {
        using namespace KorvaneFunctions;
        using namespace KorvaneMain;
        // With no current item the index is -1, which the next test turns into a beep.
        const int index = LstRestore->indexOfTopLevelItem(LstRestore->currentItem());
        if (LstRestore->topLevelItemCount() == 0 || index < 0) {
            KorvaneFunctions::Ui().beep();
            return;
        }
        // A copy, so the row stays the same for the whole restore even if m_rows is filled again
        // meanwhile.
        const Maintenance::RestoreRow row = m_rows.at(index);
        const QString title = QStringLiteral("Restauration");
        const QString twoLines = QStringLiteral("\r\n\r\n");
        QString folder;
        if (row.kind == QLatin1String("Base")) {
            // The path counts only while the database box is ticked; unticked, it is taken as
            // empty even if the field holds text.
            folder = ticked(ChkDatabase) ? TxtDatabase->text() : QString();
            // A server's database is restored through the server: no folder of its own.
            const bool server = Maintenance::EngineOfType(KorvaneData::DBType) == QLatin1String("mariadb") ||
                                Maintenance::EngineOfType(KorvaneData::DBType) == QLatin1String("postgresql");
            // Engines other than the two servers need a folder to restore into. For a server an
            // empty one is accepted and handed on as it is.
            if (folder.isEmpty() && !server) {
                KorvaneFunctions::MsgBox(QStringLiteral("Le chemin de la base de données est manquant."), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, title);
                return;
            }
            if (!folder.isEmpty()) {
                // "/data/base" becomes "/data/base/", and a slash already there is not doubled.
                // mkpath also creates missing parents and accepts a folder that exists.
                if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
                QDir().mkpath(folder);
            }
            if (KorvaneFunctions::MsgBox(QStringLiteral("Voulez-vous restaurer la base de données ?") + twoLines +
                               QStringLiteral("ATTENTION : Cela écrasera TOUTES les données du logiciel ! Veuillez consulter le manuel "
                                              "d'utilisation ou votre fournisseur pour plus d'informations."),
                           KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, title, 2) != KorvaneFunctions::MsgAnswer::Yes)
                return;
            // The restore goes through the running server, and refuses while another workstation is connected.
            if (KorvaneFunctions::MsgBox(QStringLiteral("Vous avez choisi de restaurer la base de données et d'effacer toutes les données actuelles. "
                                          "Faites quitter le logiciel à tous les autres postes (la restauration est refusée tant qu'un "
                                          "autre poste est connecté à la base de données), puis cliquez sur OK."),
                           KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::OKCancel, title) != KorvaneFunctions::MsgAnswer::OK)
                return;
        } else if (row.kind == QLatin1String("Param") || row.kind == QLatin1String("Impr.")) {
            // Both kinds follow the same path and differ only in the question. Their folder stays
            // empty, as the field on screen concerns the database alone.
            const bool settings = row.kind == QLatin1String("Param");
            const QString text =
                settings ? QStringLiteral("Voulez-vous restaurer les paramètres de cet ordinateur ?") + twoLines +
                               QStringLiteral("ATTENTION : Cela écrasera TOUS les nouveaux paramètres enregistrés depuis ! Veuillez consulter "
                                              "le manuel d'utilisation ou votre fournisseur pour plus d'informations.")
                         : QStringLiteral("Voulez-vous restaurer les fichiers d'impression de cet ordinateur ?") + twoLines +
                               QStringLiteral("ATTENTION : Cela écrasera TOUS les nouveaux fichiers d'impression enregistrés depuis ! "
                                              "Veuillez consulter le manuel d'utilisation ou votre fournisseur pour plus d'informations.");
            if (KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, title, 2) != KorvaneFunctions::MsgAnswer::Yes) return;
        } else {
            // Any other kind may be listed, but it is not restored from here.
            KorvaneFunctions::Ui().beep();
            return;
        }

        // Set after the last question, so refusing one needs no cleaning up. The guard clears it
        // on every way out, an exception included; otherwise the list would ignore double clicks
        // until the window is reopened.
        m_restoring = true;
        const auto again = qScopeGuard([this] { m_restoring = false; });
        // The steps show their progress in the bar, the windows stay painted,
        // and Escape stops the restore while stopping leaves everything as it was.
        std::optional<KorvaneFunctions::LongWork> work(std::in_place);
        RestoreGauge gauge(*work);
        KorvaneFunctions::StatusText(QStringLiteral("Téléchargement en cours..."), KorvaneFunctions::IconWait1, 0);
        QCoreApplication::processEvents();
        const QString archive = Maintenance::RestoreArchivePath();
        // Removes an archive left by an earlier run, so what is opened below can only come from
        // this download.
        QFile::remove(archive);
        // What lands in the settings and database folders comes only from the service's own host.
        QString why;
        KorvaneFunctions::HttpResult got;
        if (KorvaneFunctions::TrustedServiceAddress(row.address, KorvaneData::GetWSURL(QString()), &why)) {
            // The callback hands the received and expected bytes to the gauge; its false answer,
            // once the user has pressed Escape, tells the download to stop.
            KorvaneFunctions::SetHttpProgress([&gauge](qint64 received, qint64 expected) {
                return gauge.show(QStringLiteral("Téléchargement de la sauvegarde"), received, expected);
            });
            // The callback refers to the local gauge, so it has to be gone before this method
            // ends, even when HttpDownload throws.
            const auto noMore = qScopeGuard([] { KorvaneFunctions::SetHttpProgress({}); });
            got = KorvaneFunctions::HttpDownload(row.address, KorvaneData::ProductTitle, KorvaneFunctions::HttpTimeoutMs, true);
        }
        // Tested before the result, so that a stop by the user is announced as an interruption and
        // not as a failed download.
        if (gauge.stopped()) {
            KorvaneFunctions::StatusText(QStringLiteral("La restauration a été interrompue"), KorvaneFunctions::IconError2, 5000);
            return;
        }
        const QString landed = got.finalUrl.isEmpty() ? row.address : got.finalUrl;
        // As for the program update, the address finally reached is checked again, and an empty
        // body counts as a failure even when the request itself went well.
        if (!got.ok || got.body.isEmpty() || !KorvaneFunctions::TrustedServiceAddress(landed, KorvaneData::GetWSURL(QString()), &why)) {
            KorvaneFunctions::Ui().beep();
            KorvaneFunctions::StatusText(QStringLiteral("Le téléchargement a échoué"), KorvaneFunctions::IconError2, 5000);
            return;
        }
        if (!KorvaneFunctions::ResumeNext("FrmKorvaneUpdate.LstRestore_DblClick", [&] { KorvaneFunctions::WriteNewFile(archive, got.body); })) {
            KorvaneFunctions::StatusText(QStringLiteral("Impossible d'écrire sur le disque"), KorvaneFunctions::IconError2, 5000);
            return;
        }
        // The archive is on disk from here on and the next steps read it there, so the copy in
        // memory is released.
        got.body.clear();
        // Deletes the archive on every later way out, damaged or empty ones included. unzip is
        // declared after this guard and so is destroyed before the file is removed.
        const auto removeArchive = qScopeGuard([archive] { QFile::remove(archive); });
        KorvaneFunctions::SysClock().sleep(500, true);
        Maintenance::ClsUnzip unzip;
        if (!unzip.ZipOpen(archive)) {
            KorvaneFunctions::StatusText(QStringLiteral("La sauvegarde est endommagée ou le serveur a renvoyé une erreur"), KorvaneFunctions::IconError2, 5000);
            return;
        }
        // The archive is opened here only to count its files, and it is closed again before
        // ExtractRestore, which receives its path.
        if (unzip.FileCount() == 0) {
            KorvaneFunctions::StatusText(QStringLiteral("La sauvegarde ne contient aucun fichier"), KorvaneFunctions::IconError2, 5000);
            unzip.ZipClose();
            return;
        }
        unzip.ZipClose();
        KorvaneFunctions::StatusText(QStringLiteral("Extraction en cours..."), KorvaneFunctions::IconWait2, 0);
        QCoreApplication::processEvents();
        QString failure;
        // folder is empty for settings, printer files and a server database without a path. The
        // callback passes each step to the gauge and returns false once a stop was asked for;
        // failure receives the reason, if there is one.
        const bool restored = Maintenance::ExtractRestore(row.kind, archive, folder, &failure,
                                                          [&gauge](const QString& step, qint64 done, qint64 total) { return gauge.show(step, done, total); });
        // Order matters: the gauge is cleared, then the LongWork ends, then the result is shown.
        // From the reset on, gauge.show() has no valid object to ask.
        gauge.end();
        work.reset();  // the box below takes the keyboard and the mouse again
        // The reason is added after a colon when there is one. A stop during extraction also ends
        // here if ExtractRestore answers false.
        if (restored)
            KorvaneFunctions::StatusText(QStringLiteral("La restauration a été effectuée avec succès"), KorvaneFunctions::IconOK, 5000);
        else
            KorvaneFunctions::StatusText(failure.isEmpty() ? QStringLiteral("La restauration a échoué") : QStringLiteral("La restauration a échoué : ") + failure,
                                         KorvaneFunctions::IconError2, 5000);
        // A refusal (another workstation connected, another engine's archive) is read in full in a box.
        if (!restored && row.kind == QLatin1String("Base") && !failure.isEmpty())
            KorvaneFunctions::MsgBox(failure, KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, title);
    });
}

namespace Maintenance {

void InstallMaintenanceWindows() {
    // Each call of the factory gives a new window, which frees itself on closing because the
    // constructor sets WA_DeleteOnClose.
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmKorvaneUpdate"), [] { return new FrmKorvaneUpdate; });
}

}  // namespace Maintenance
