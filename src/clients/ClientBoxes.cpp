/*
 * Fills in and checks a client-number box as the user types, searches or passes the mouse over it.
 * The box's text drives each path: text that passes EstNoClient is looked up through
 * GetInfosClient, and the record found feeds the status line, the comment panel and the box's
 * colour. The search instead goes through the shared ClientChoisi, whose number is then written
 * into the box.
 */
#include "clients/ClientBoxes.h"

#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "clients/ClientServices.h"
#include "clients/ClientSummary.h"
#include "clients/FrmNoClient.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/Status.h"

#include <QLineEdit>
#include <QPalette>

namespace Clients {

namespace {

void setBackColour(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

}  // namespace

InfosClient Client_Change(QLineEdit* box, QWidget* nextControl, bool showComment) {
    return KorvaneFunctions::Trap(
        "AppData.Client_Change", KorvaneFunctions::Propagate,
        {box ? box->objectName() : QString(), nextControl ? nextControl->objectName() : QString(), showComment}, [&] {
            InfosClient rec;
            // Reset before any test, so a red left by the previous client goes away as soon as the
            // text changes, even while the number is still incomplete.
            setBackColour(box, Qt::white);
            if (!EstNoClient(box->text())) return rec;
            rec = GetInfosClient(box->text());
            // Called before the idclient test, so an unknown number reaches the status line too.
            Clients::StatusInfosClient(rec);
            if (rec.idclient == 0) {
                KorvaneMain::FlashControl(box);
                return rec;
            }
            // Placed after the unknown-number return, so the user stays in the box to correct a
            // wrong number.
            if (nextControl) KorvaneMain::SelectAllText(nextControl, true);
            const QString resume = ResumeClient(rec);
            if (showComment) KorvaneFunctions::ShowComment(KorvaneFunctions::TrimCRLF(resume));
            // Colour value 255: red.
            if (!LignesAlerte(rec.commentaire).isEmpty()) setBackColour(box, QColor(255, 0, 0));
            return rec;
        });
}

}  // namespace Clients

namespace Clients {

void Client_Cherche(QLineEdit* box, QWidget* nextControl) {
    KorvaneFunctions::Trap(
        "AppFunctions.Client_Cherche", KorvaneFunctions::Propagate,
        {box ? box->objectName() : QString(), nextControl ? nextControl->objectName() : QString()}, [&] {
            using namespace Clients;
            const QStringList numeros = ChercherNoClients(box->text());
            if (numeros.size() == 1) {
                ClientChoisi = GetInfosClient(numeros.first());
            } else {
                // The flag tells several matches from none: 0 numbers pass false, 2 or more pass
                // true.
                ChercherNomClient(box->text(), numeros.size() > 1);
            }
            if (!ClientChoisi.noclient.isEmpty()) box->setText(ClientChoisi.noclient);
        });
}

void Client_MouseMove(QLineEdit* box) {
    KorvaneFunctions::Trap("AppFunctions.Client_MouseMove", KorvaneFunctions::Propagate, {box ? box->objectName() : QString()},
                           [&] {
                               if (Clients::EstNoClient(box->text()))
                                   StatusInfosClient(Clients::GetInfosClient(box->text()));
                           });
}

}  // namespace Clients
