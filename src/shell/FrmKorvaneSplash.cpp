/*
 * Shows a start-up window, then does the program's loading from a one-shot timer tick. The
 * constructor lays out fixed labels, arms the timer and calls Form_Load, which fills in the logo,
 * version and database badge. The tick then connects, loads data and takes one of several ways
 * out: backup, main window with optional commands, batch command or script. Command-line
 * parameters in CmdParams choose the way, and the data and backup services may be absent, in which
 * case the step is logged as skipped. Work runs inside Trap, and what must happen even after a
 * failure is placed behind it.
 */
#include "base/TextUtils.h"
#include "shell/FrmKorvaneSplash.h"

#include "base/AppConnected.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/UiServices.h"
#include "base/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/MainState.h"
#include "shell/Plugins.h"
#include "base/Services.h"
#include "base/SettingsFiles.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "shell/WindowProcs.h"

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

using KorvaneFunctions::CmdParams;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// A small badge naming a database kind.
QPixmap kindBadge(const QString& text, const QColor& colour) {
    // The rounded shape is inset by half a pixel: it runs from 0.5 to 77.5 across the 78 pixels
    // and from 0.5 to 21.5 down the 22, so its smoothed edge is not clipped.
    QPixmap pm(78, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, 77, 21), 5, 5);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

// Places a child label at fixed coordinates, with no layout; the parent owns it and deletes it.
// The object name is Latin-1 and matches the member that holds the label.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

}  // namespace

namespace KorvaneMain {

// Checks the path first, so a folder or a missing file never reaches the reading loop. An empty
// result from the case-blind search gives one message, a path that is not a file gives the other.
void RunScript(const QString& path) {
    const QString file = KorvaneFunctions::FindPathNoCase(path);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        const QString why = file.isEmpty() ? QStringLiteral("Le fichier de script spécifié n'existe pas")
                                           : QStringLiteral("Le script spécifié n'est pas un fichier");
        // Nobody reads the status bar of a run with no display: the run fails.
        if (!KorvaneFunctions::SomeoneToAnswer())
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, why + QStringLiteral(" : ") + path);
        StatusText(why, IconError1, 5000);
        return;
    }
    // Lines run in file order. A failure raised out of a command leaves the loop and skips the
    // call below, so the process is then ended, or not, by the last statement of
    // TmrChargement_Timer.
    for (const QString& line : KorvaneFunctions::ReadTextLines(file)) KorvaneMain::RunCommandText(line);
    // The main window's closing steps do not run; the exit code tells whether a command failed.
    KorvaneMain::EndThroughShell(KorvaneFunctions::BatchExitCode());
}

}  // namespace KorvaneMain

FrmKorvaneSplash::FrmKorvaneSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmKorvaneSplash"));
    setWindowTitle(QStringLiteral("Korvane™ Velmara"));
    setFixedSize(456, 254);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 251, 253));
    setPalette(pal);

    // The box is 94 by 94 whatever the picture's size, since scaled contents stretch it to fit.
    ImgLogo = label(this, "ImgLogo", QString(), QRect(80, 6, 94, 94));
    ImgLogo->setScaledContents(true);
    // The bracketed texts here and below are placeholders, shown until Form_Load replaces them.
    LblTitre = label(this, "LblTitre", QStringLiteral("[AppName]"), QRect(8, 8, 200, 30));
    LblVersion = label(this, "LblVersion", QStringLiteral("[VERSION]"), QRect(192, 120, 256, 20));
    LblCopyright = label(this, "LblCopyright", QStringLiteral("[COPYRIGHT]"), QRect(192, 142, 256, 20));
    LblChargement = label(this, "LblChargement", QStringLiteral("[LOAD]"), QRect(8, 226, 300, 20));
    // The three badges share one rectangle, so no more than one may be visible at a time; all
    // start hidden.
    ImgAccess = label(this, "ImgAccess", QString(), QRect(370, 226, 78, 22));
    ImgMySQL = label(this, "ImgMySQL", QString(), QRect(370, 226, 78, 22));
    ImgPostgreSQL = label(this, "ImgPostgreSQL", QString(), QRect(370, 226, 78, 22));
    ImgAccess->setPixmap(kindBadge(QStringLiteral("Access"), QColor(165, 40, 50)));
    ImgMySQL->setPixmap(kindBadge(QStringLiteral("MySQL"), QColor(0, 100, 140)));
    ImgPostgreSQL->setPixmap(kindBadge(QStringLiteral("PostgreSQL"), QColor(50, 100, 160)));
    for (QLabel* img : {ImgAccess, ImgMySQL, ImgPostgreSQL}) img->hide();
    ImgKorvane = label(this, "ImgKorvane", QStringLiteral("Korvane™"), QRect(192, 40, 256, 60));
    QFont big = font();
    big.setPixelSize(34);
    big.setBold(true);
    ImgKorvane->setFont(big);
    ImgKorvane->setStyleSheet(QStringLiteral("color: rgb(33, 110, 196);"));
    QFont title = font();
    title.setPixelSize(20);
    title.setBold(true);
    LblTitre->setFont(title);
    LblChargement->setStyleSheet(QStringLiteral("color: rgb(90, 98, 110);"));

    TmrChargement = new QTimer(this);
    TmrChargement->setObjectName(QStringLiteral("TmrChargement"));
    // The timeout is delivered by the event loop about a second later, not from this constructor,
    // so loading starts after the window is built.
    TmrChargement->setInterval(1000);
    connect(TmrChargement, &QTimer::timeout, this, &FrmKorvaneSplash::TmrChargement_Timer);
    TmrChargement->start();

    // Centres the window: on a 1920 by 1080 available area the centre is (959, 539), the window's
    // own is (227, 126), so it moves to (732, 413).
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    Form_Load();
}

void FrmKorvaneSplash::Form_Load() {
    Trap("FrmKorvaneSplash.Form_Load", Report, {}, [&] {
        const QString logo = KorvaneFunctions::GetFilePath(QStringLiteral("logo.dat"), true);
        const QPixmap picture(logo);
        // A pixmap is null when the file is missing or cannot be decoded as an image, so both
        // cases raise the same failure, before any label is changed.
        if (picture.isNull()) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Fichier introuvable"));
        ImgLogo->setPixmap(picture);
        ImgLogo->setGeometry(80, 6, 94, 94);
        // The title sits below the logo so the two never overlap.
        LblTitre->setText(QStringLiteral("Velmara"));
        // The logo ends at 6 + 94 = 100, so a top of 108 leaves 8 pixels between them.
        LblTitre->setGeometry(8, 108, 200, 30);
        LblTitre->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        const QDateTime changed = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
        LblVersion->setText(QStringLiteral("Version %1.%2.%3 [ %4 ]")
                                .arg(KorvaneFunctions::VersionMajor)
                                .arg(KorvaneFunctions::VersionMinor)
                                .arg(KorvaneFunctions::VersionRevision)
                                .arg(KorvaneFunctions::Format(changed.date(), QStringLiteral("dd mmmm yyyy"))));
        LblCopyright->setText(QStringLiteral("Copyright © Korvane. Tous droits réservés."));

        const KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get();
        // Without data services the kind is empty and matches none of the names below, so no badge
        // appears.
        const QString kind = data ? data->DBType() : QString();
        ImgAccess->setVisible(kind == QLatin1String("msaccess"));
        ImgMySQL->setVisible(kind == QLatin1String("mysql"));
        ImgPostgreSQL->setVisible(kind == QLatin1String("psql"));
        KorvaneFunctions::AppConnected();
        LblChargement->setText(QStringLiteral("Initialisation..."));
    });
}

void FrmKorvaneSplash::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // A frameless window needs its own edge.
    QPainter p(this);
    p.setPen(QColor(33, 110, 196));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height. Shrinking 456 by
    // 254 to 455 by 253 keeps the right and bottom edges inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FrmKorvaneSplash::stage(const QString& text) {
    // The loading steps block the event loop, so pending events are processed here to let the new
    // text be painted before the next step.
    LblChargement->setText(text);
    QCoreApplication::processEvents();
}

void FrmKorvaneSplash::TmrChargement_Timer() {
    // Set only for a batch run. The main window deletes itself on closing, and this guarded
    // pointer turns null if the command has already done that.
    QPointer<FrmKorvaneMain> batchMain;
    const bool done = Trap("FrmKorvaneSplash.TmrChargement_Timer", Report, {}, [&] {
        // As the command line set it: a connection that fails asks no one in a batch run.
        KorvaneFunctions::BatchMode = !CmdParams.value(QStringLiteral("executebatch")).isEmpty();
        // Must come before the first stage() call, which processes events: a load lasting over a
        // second would otherwise let the timer fire again and start a second load inside the
        // first.
        TmrChargement->stop();

        stage(QStringLiteral("Base de données..."));
        KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get();
        if (data) data->Connect();
        else KorvaneMain::LogSkippedStep(QStringLiteral("Connect"));

        stage(QStringLiteral("Chargement des données..."));
        if (data) data->SplashLoadData();
        else KorvaneMain::LogSkippedStep(QStringLiteral("SplashLoadData"));

        if (CmdParams.value(QStringLiteral("backup")) == QLatin1String("1")) {
            stage(QStringLiteral("Sauvegarde..."));
            close();
            KorvaneFunctions::BackupServices* backup = KorvaneFunctions::services::backup.get();
            if (backup && backup->HasBackupWindow())
                backup->StartBackup(QStringLiteral("Sauvegarde automatique"), QString(), QString());
            else
                KorvaneMain::LogSkippedStep(QStringLiteral("Sauvegarde automatique (fenêtre de sauvegarde absente)"));
            KorvaneMain::EndThroughShell(KorvaneFunctions::BatchExitCode());
            // Returning here keeps the main window from being opened after a backup, even if the
            // call above only requests the end.
            return true;
        }

        stage(QStringLiteral("Interface..."));
        auto* main = new FrmKorvaneMain;
        // The window owns itself from here on: closing it deletes it, so the plain pointer must
        // not be used after a close.
        main->setAttribute(Qt::WA_DeleteOnClose);
        QCoreApplication::processEvents();
        close();
        main->show();
        QCoreApplication::processEvents();

        if (data) {
            data->SplashLoadInterf();
        } else {
            KorvaneMain::LogSkippedStep(QStringLiteral("SplashLoadInterf (mise à jour du schéma)"));
            // With no data services the plug-ins are loaded directly from here, unless safemode is
            // 1.
            if (CmdParams.value(QStringLiteral("safemode")) != QLatin1String("1")) main->LoadPlugins();
        }
        // Told once the bar is there: the start-up finished a stopped restore.
        if (!KorvaneMain::RestoreNotice.isEmpty()) {
            KorvaneMain::StatusText(KorvaneMain::RestoreNotice, KorvaneMain::RestoreNoticeIcon, 0);
            // Emptied once shown, so the same notice is not reported twice.
            KorvaneMain::RestoreNotice.clear();
        }

        // Runs before the batch and script parameters are looked at, so it can be combined with
        // either. A batch command returns before the script is read, so executescript has no
        // effect beside executebatch.
        const QString execute = CmdParams.value(QStringLiteral("execute"));
        if (!execute.isEmpty()) KorvaneMain::RunCommandText(execute);

        const QString batch = CmdParams.value(QStringLiteral("executebatch"));
        if (!batch.isEmpty()) {
            KorvaneFunctions::BatchMode = true;
            // Recorded before the command runs, so that the window is still closed after the Trap
            // when the command fails.
            batchMain = main;
            KorvaneMain::RunCommandText(batch);
            return true;
        }

        const QString script = CmdParams.value(QStringLiteral("executescript"));
        if (!script.isEmpty()) KorvaneMain::RunScript(script);
        return true;
    });
    // Closed once the failure of the batch command, if any, is logged: the
    // main window's closing ends the process with the batch exit code.
    if (batchMain) return void(batchMain->close());
    // A start-up that failed, or a script command whose failure stopped the
    // script: a batch run, or a script run with no display, has no one to
    // carry on in the main window and ends with the failure's code.
    const bool unattended = !CmdParams.value(QStringLiteral("executebatch")).isEmpty() ||
                            (!CmdParams.value(QStringLiteral("executescript")).isEmpty() &&
                             QGuiApplication::platformName() == QLatin1String("offscreen"));
    // A backup run has closed its splash and shows no main window: ended here,
    // since closing the last window no longer ends the process.
    const bool backupRun = CmdParams.value(QStringLiteral("backup")) == QLatin1String("1");
    // The exit code is at least 1 after a failed start-up: a batch code of 0 becomes 1, while 3
    // stays 3. In an attended run nothing is ended here, and the program stays open.
    if (!done && (unattended || backupRun)) KorvaneMain::EndThroughShell(std::max(1, KorvaneFunctions::BatchExitCode()));
}
