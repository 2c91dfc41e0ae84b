#include "maintenance/FrmKorvaneBackup.h"

#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"
#include "maintenance/Backup.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

FrmKorvaneBackup::FrmKorvaneBackup(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FrmKorvaneBackup"));
    setWindowTitle(QStringLiteral("Sauvegarde"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    PctBackup = KorvaneMain::Named(new QLabel(this), "PctBackup");
    const QString picture = KorvaneFunctions::GetFilePath(QStringLiteral("Icons/Status/01-save1.png"), false);
    if (!picture.isEmpty()) PctBackup->setPixmap(QPixmap(picture).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    LblBackup = KorvaneMain::Named(new QLabel(QStringLiteral("Initialisation..."), this), "LblBackup");
    LblBackup->setMinimumWidth(300);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PctBackup);
    layout->addWidget(LblBackup, 1);
    KorvaneMain::InitForm(this);
}

void FrmKorvaneBackup::step(const QString& text) {
    LblBackup->setText(text);
    QCoreApplication::processEvents();
}

void FrmKorvaneBackup::StartBackup(const QString& comment, const QString& kinds, const QString& databaseFolder) {
    Trap("FrmKorvaneBackup.StartBackup", Propagate, {comment, kinds, databaseFolder}, [&] {
        step(QStringLiteral("Initialisation..."));
        show();
        QCoreApplication::processEvents();
        const QString message = Maintenance::RunBackup(
            comment, kinds, databaseFolder, [this](const QString& text) { step(text); }, [] { KorvaneFunctions::StatusNormal(); });
        if (!message.isEmpty()) KorvaneFunctions::MsgBox(message, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Sauvegarde"));
        close();
    });
}

namespace Maintenance {

void BackupWindow::StartBackup(const QString& comment, const QString& kinds, const QString& dbPath) {
    FrmKorvaneBackup window;
    window.StartBackup(comment, kinds, dbPath);
}

}  // namespace Maintenance
