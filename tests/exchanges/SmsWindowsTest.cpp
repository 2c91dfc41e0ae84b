// The SMS compose windows and the log window, offscreen, driven through the
// scripted UI with a loopback web service: what each opens with, the counter,
// the refusals before sending, the rows a sending writes and the trip reload.
#include "MainStatusPanels.h"
#include "SmsFixture.h"
#include "exchanges/FrmSMS.h"
#include "exchanges/FrmSmsCompose.h"
#include "exchanges/SmsSending.h"
#include "shell/StatusBar.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using Exchanges::EnvoyerSMSClient;
using Exchanges::EnvoyerSMSFormule;
using Exchanges::EnvoyerSMSPlanning;

namespace {

// Base for the window tests: a test queues a script with onWindow, then calls the function that
// opens the window, and asserts afterwards on what it left behind in the statuses, message boxes,
// HTTP requests and tables. The order matters, because the script has to be waiting before the
// window appears.
class SmsWindowsTest : public qvtest::SmsTest {
protected:
    // Runs the script on the next compose window of that kind.
    template <class W>
    void onWindow(std::function<void(W&)> script) {
        // The script is captured by value because the queued closure outlives this call. A window
        // of another kind makes the cast give null; the assertion then leaves only this closure,
        // so the test is marked failed and the script is not run on the wrong type.
        ui->dialogs.push_back([script](QDialog& d) {
            auto* w = dynamic_cast<W*>(&d);
            ASSERT_NE(w, nullptr);
            script(*w);
        });
    }
    static QColor colour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

    // Must stay declared before bar, whose initialiser reads it: members are initialised in
    // declaration order.
    qvtest::MainStatusPanels statusBar;
    KorvaneMain::StatusPanels* bar = statusBar.panels;
};

// Nothing opens without a sender or a mobile number; the status says why.
TEST_P(SmsWindowsTest, ClientWindowRefusesToOpen) {
    // The two refusals are isolated in turn. First the sender is still set but the only number is
    // a landline; then the sender is emptied and a mobile number added, so the second message can
    // only come from the sender.
    tel(10, "0298765432", "Bureau");
    EnvoyerSMSClient(10);
    setting("SMSExpediteur", "");
    tel(10, "0612345678", "");
    EnvoyerSMSClient(10);
    EXPECT_EQ(statuses, QStringList({"6|Pas de numéro de portable pour ce client",
                                     QString::fromUtf8("6|Vous n'avez pas défini l'expéditeur des SMS")}));
    EXPECT_TRUE(ui->dialogTitles.isEmpty());
}

TEST_P(SmsWindowsTest, ClientWindowSendsTheTypedText) {
    tel(10, "0612345678", "Domicile");
    // Added second, yet preselected below: with two mobile numbers it is the label "Portable SMS"
    // that decides, not the order of insertion.
    tel(10, "0798765432", "Portable SMS");
    http.enqueue({200, "#SUCCESS: 4711"});
    bool accepted = false;
    onWindow<FrmClientSMS>([&](FrmClientSMS& w) {
        EXPECT_EQ(w.windowTitle(), "Envoyer un SMS");
        EXPECT_EQ(w.TxtClient->text(), "GAEC du Lac, Lamballe");
        EXPECT_TRUE(w.TxtClient->isReadOnly());
        EXPECT_EQ(w.CmbDest->currentText(), "+33798765432 (Portable SMS)");
        // Empty: nothing to send.
        EXPECT_EQ(w.LabelNb->text(), "0 / 160 (0 SMS)");
        EXPECT_FALSE(w.BtnEnvoyer->isEnabled());
        // 160 characters are the last length that counts as one SMS; the 161st turns the count to
        // 2 and the label red. The button stays enabled, so going over is a warning and not a
        // refusal.
        w.TxtMessage->setPlainText(QString(160, u'a'));
        EXPECT_EQ(w.LabelNb->text(), "160 / 160 (1 SMS)");
        EXPECT_EQ(colour(w.LabelNb), QColor(0, 0, 0));
        w.TxtMessage->setPlainText(QString(161, u'a'));
        EXPECT_EQ(w.LabelNb->text(), "161 / 160 (2 SMS)");
        EXPECT_EQ(colour(w.LabelNb), QColor(255, 0, 0));
        EXPECT_TRUE(w.BtnEnvoyer->isEnabled());
        // Covers both conversions at once: the line break leaves as CR LF (%0D%0A) and the
        // accented letter as one Latin-1 byte (%E0), not as UTF-8. The sms row keeps the CR LF
        // too.
        w.TxtMessage->setPlainText(QString::fromUtf8("Camion à 8h\nMerci"));
        w.BtnEnvoyer->click();
        // Set only from inside the script, so the check after the call also proves that the window
        // opened and the script ran to its end.
        accepted = w.result() == QDialog::Accepted && !w.isVisible();
    });
    EnvoyerSMSClient(10);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_EQ(target(0), "/sms/envoi.php?exp=MOULIN&dest=%2B33798765432&msg=Camion%20%E0%208h%0D%0AMerci");
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT msg FROM sms", ""), QString::fromUtf8("Camion à 8h\r\nMerci"));
    EXPECT_EQ(statuses.last(), QString::fromUtf8("11|SMS envoyé"));
}

// A refusal by the service, an empty sender met at sending time or no chosen
// number keeps the window open with its text; nothing is logged.
TEST_P(SmsWindowsTest, ClientWindowRefusals) {
    tel(10, "0612345678", "Domicile");
    tel(10, "0798765432", "Bureau");
    // The reply is in Latin-1 bytes, which the message box must show decoded. The literal is split
    // after the first \xe9 because the following "d" is a hex digit and would be taken into the
    // escape.
    http.enqueue({200, "#ERROR: cr\xe9" "dit \xe9puis\xe9"});
    onWindow<FrmClientSMS>([&](FrmClientSMS& w) {
        // Two mobile numbers and neither labelled "Portable SMS": nothing is preselected, which
        // gives the first refusal its case.
        EXPECT_EQ(w.CmbDest->currentIndex(), -1);
        w.TxtMessage->setPlainText("Bonjour");
        w.BtnEnvoyer->click();
        EXPECT_EQ(bar->panelText("MAIN"), QString::fromUtf8("Le numéro de téléphone est invalide."));
        EXPECT_TRUE(http.requests().isEmpty());

        w.CmbDest->setCurrentIndex(0);
        w.BtnEnvoyer->click();
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8("Erreur lors de l'envoi du SMS :\r\n\r\n#ERROR: crédit épuisé"));

        // Emptied while the window is already open, so the check made on opening has passed and
        // only the one at sending time can catch it. The request count staying at 1 shows that
        // this click never reached the service.
        setting("SMSExpediteur", "");
        w.BtnEnvoyer->click();
        ASSERT_EQ(ui->boxes.size(), 2);
        EXPECT_EQ(ui->boxes[1].text, QString::fromUtf8("L'expéditeur des SMS n'est pas défini."));
        EXPECT_EQ(ui->boxes[1].icon, KorvaneFunctions::MsgIcon::Critical);
        EXPECT_EQ(ui->boxes[1].title, "Envoi de SMS");
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.TxtMessage->toPlainText(), "Bonjour");
        EXPECT_EQ(http.requests().size(), 1);

        w.BtnAnnuler->click();
        EXPECT_FALSE(w.isVisible());
    });
    EnvoyerSMSClient(10);
    EXPECT_EQ(count("sms"), 0);
    EXPECT_EQ(statuses.last(), QString::fromUtf8("6|Envoi du SMS annulé"));
}

// Adds a trip to the window tests: client 10 has one mobile number and an order 200 whose two
// products both travel on trip 100.
class SmsTripWindowTest : public SmsWindowsTest {
protected:
    void SetUp() override {
        SmsWindowsTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this test the
        // inserts below would still run on a fixture that was not set up.
        if (IsSkipped()) return;
        setting("SMSModele", "Livraison %date% : %produits%");
        tel(10, "0612345678", "");
        insertRow("commande", {{"idcommande", 200}, {"idclient", 10}, {"commentairecommande", ""}, {"consignesfab", ""}});
        line(301, "ALIMENT VL", 1500, "3");
        line(302, "MINERAL", 250, "");
    }
    // Puts one product on order 200 and on trip 100. The silo appears in brackets in the message
    // when there is one: "3" gives "ALIMENT VL (3)", an empty one adds nothing.
    void line(int idproduit, const QString& name, int quantity, const QString& silo) {
        insertRow("commande_produit", {{"idproduit", idproduit}, {"idcommande", 200}, {"nomproduit", name},
                                       {"quantitecommandee", quantity}, {"silolivraison", silo}});
        insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", idproduit}});
    }
    // The texts expect "demain" for this date and "après-demain" one day later, so they hold only
    // while the code under test takes 2 October 2019 as today.
    const QDateTime tomorrow{QDate(2019, 10, 3), QTime(8, 30)};
    int reloads = 0;
    std::function<void()> reload = [this] { ++reloads; };
};

TEST_P(SmsTripWindowTest, AnnouncesTheDeliveryAndRecordsTheChosenLines) {
    http.enqueue({200, "#SUCCESS: 77"});
    onWindow<FrmPlanningSMS>([&](FrmPlanningSMS& w) {
        EXPECT_EQ(w.TxtClient->text(), "GAEC du Lac, Lamballe");
        EXPECT_EQ(w.CmbDest->currentText(), "+33612345678");
        EXPECT_EQ(w.DtpDateHeure->dateTime(), tomorrow);
        EXPECT_FALSE(w.CmbCopieCommercial->isEnabled());
        EXPECT_EQ(w.CmbCopieCommercial->currentText(), "[non disponible]");
        ASSERT_EQ(w.LstProduits->count(), 2);
        EXPECT_EQ(w.LstProduits->item(0)->text(), QString::fromUtf8("ALIMENT VL (1\u00A0500 kg)"));
        // Both lines start out selected. Quantities are in kilos and shortened for the message:
        // 1500 becomes "1t5", while 250, under a tonne, stays "250kg".
        EXPECT_EQ(w.TxtMessage->toPlainText(), "Livraison demain : 1t5 de ALIMENT VL (3), 250kg de MINERAL");

        // Each change of the date or of the chosen lines rebuilds the text.
        w.DtpDateHeure->setDateTime(tomorrow.addDays(1));
        EXPECT_EQ(w.TxtMessage->toPlainText(), QString::fromUtf8("Livraison après-demain : 1t5 de ALIMENT VL (3), 250kg de MINERAL"));
        w.LstProduits->item(0)->setSelected(false);
        EXPECT_EQ(w.TxtMessage->toPlainText(), QString::fromUtf8("Livraison après-demain : 250kg de MINERAL"));
        w.BtnEnvoyer->click();
    });
    EnvoyerSMSPlanning(10, 100, tomorrow, reload);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(count("planning_sms"), 1);
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM planning_sms WHERE idplanning = 100 AND idproduit = 302"), 1);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT suivi FROM planning_sms", ""), "2");
}

// With no line chosen the text empties and cannot go; a text typed then goes
// without planning rows.
TEST_P(SmsTripWindowTest, NoLineChosen) {
    http.enqueue({200, "#SUCCESS: 78"});
    onWindow<FrmPlanningSMS>([&](FrmPlanningSMS& w) {
        w.LstProduits->clearSelection();
        EXPECT_EQ(w.TxtMessage->toPlainText(), "");
        EXPECT_FALSE(w.BtnEnvoyer->isEnabled());
        // Typing does not bring the selection back. The SMS is therefore logged without planning
        // rows, and the reload still runs once because it follows the sending, not the rows.
        w.TxtMessage->setPlainText("Passage demain");
        w.BtnEnvoyer->click();
    });
    EnvoyerSMSPlanning(10, 100, tomorrow, reload);
    EXPECT_EQ(count("sms"), 1);
    EXPECT_EQ(count("planning_sms"), 0);
    EXPECT_EQ(reloads, 1);
}

TEST_P(SmsTripWindowTest, NothingOpensForAClientWithoutLinesOnTheTrip) {
    EnvoyerSMSPlanning(10, 999, tomorrow, reload);
    EXPECT_EQ(statuses, QStringList({"7|Pas de produit dans ce bon de livraison"}));
    // Cancelled: nothing written, nothing reloaded.
    onWindow<FrmPlanningSMS>([](FrmPlanningSMS& w) { w.BtnAnnuler->click(); });
    EnvoyerSMSPlanning(10, 100, tomorrow, reload);
    // Counts over both calls: the one window belongs to trip 100, so trip 999 opened none.
    EXPECT_EQ(ui->dialogTitles.size(), 1);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(count("sms"), 0);
}

// The formula window offers the representatives; it cannot send before one
// is chosen, and an empty sender goes as an empty "exp".
TEST_P(SmsWindowsTest, FormulaWindow) {
    // Jean's number is stored with spaces and goes out as +33612345678. The list is expected to
    // hold one entry, so Paul's row, stored in the +33 form, is not offered.
    insertRow("commercial", {{"idcommercial", 101}, {"nomcommercial", "Jean"}, {"telcommercial", "06 12 34 56 78"}});
    insertRow("commercial", {{"idcommercial", 102}, {"nomcommercial", "Paul"}, {"telcommercial", "+33798765432"}});
    setting("SMSExpediteur", "");
    http.enqueue({200, "#SUCCESS: 0"});
    onWindow<FrmFormuleSMS>([&](FrmFormuleSMS& w) {
        EXPECT_EQ(w.windowTitle(), "Envoyer la formule par SMS");
        EXPECT_EQ(w.TxtMessage->toPlainText(), "VL 18\nBLE (40%), MAIS (60%)");
        // The line break counts as two characters, as it is sent: 5 for "VL 18", 2 for CR LF and
        // 21 for the second line make 28.
        EXPECT_EQ(w.LabelNb->text(), "28 / 160 (1 SMS)");
        ASSERT_EQ(w.CmbDest->count(), 1);
        // Even a single representative is not preselected, unlike the single number in the trip
        // window, so the button stays disabled although there is text.
        EXPECT_EQ(w.CmbDest->currentIndex(), -1);
        EXPECT_FALSE(w.BtnEnvoyer->isEnabled());
        w.CmbDest->setCurrentIndex(0);
        EXPECT_TRUE(w.BtnEnvoyer->isEnabled());
        w.BtnEnvoyer->click();
    });
    EnvoyerSMSFormule("VL 18\r\nBLE (40%), MAIS (60%)");
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_EQ(target(0), "/sms/envoi.php?exp=&dest=%2B33612345678&msg=VL%2018%0D%0ABLE%20%2840%25%29%2C%20MAIS%20%2860%25%29");
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT suivi FROM sms", ""), "1");
}

// Having nobody to send to does not stop this window from opening, unlike the client window; it
// only leaves the button disabled.
TEST_P(SmsWindowsTest, FormulaWindowWithoutRepresentatives) {
    onWindow<FrmFormuleSMS>([&](FrmFormuleSMS& w) {
        EXPECT_EQ(w.CmbDest->count(), 0);
        EXPECT_FALSE(w.BtnEnvoyer->isEnabled());
    });
    EnvoyerSMSFormule("VL 18");
    EXPECT_EQ(ui->dialogTitles.size(), 1);
}

// The log: one row per SMS with its state's icon, its owner and its number
// in pairs; a double click shows the text.
TEST_P(SmsWindowsTest, LogWindow) {
    // Stored in national form while the SMS below carries +33611111111; the log must match the two
    // to find the owner of SMS 1. The other numbers belong to no client.
    tel(10, "0611111111", "SMS");
    const std::pair<int, const char*> states[] = {{1, "0"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "9"}};
    for (const auto& [id, state] : states)
        sms(id, id == 1 ? "+33611111111" : "+33622222222", QString("Message %1").arg(id), id, state);
    sms(6, "0033611", "Ailleurs", 6, "1");
    // The rows are inserted first because the window has already filled its list once constructed.
    FrmSMS w;
    EXPECT_EQ(w.windowTitle(), "SMS");
    ASSERT_EQ(w.LstSMS->topLevelItemCount(), 6);
    // Rows come in reverse order of id, so this reads from SMS 6 down to SMS 1: state "1" gives
    // OK, "2" the wait icon, "3" the error icon, and "0" is blank, as is the unknown "9".
    const int icons[] = {KorvaneMain::IconOK, KorvaneMain::IconBlank, KorvaneMain::IconError1, KorvaneMain::IconWait1,
                         KorvaneMain::IconOK, KorvaneMain::IconBlank};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.LstSMS->topLevelItem(i)->data(0, Qt::UserRole).toInt(), icons[i]) << i;
    QTreeWidgetItem* last = w.LstSMS->topLevelItem(5);
    EXPECT_EQ(last->text(0), "1");
    EXPECT_EQ(last->text(1), "GAEC du Lac, Lamballe");
    EXPECT_EQ(last->text(2), "06 11 11 11 11");
    EXPECT_EQ(last->text(4), "01/10/2019 12:00");
    // A number that is not in the +33 form of the others is shown as stored, without pairs.
    EXPECT_EQ(w.LstSMS->topLevelItem(0)->text(2), "0033611");

    w.LstSMS_DblClick();  // nothing selected
    EXPECT_TRUE(ui->boxes.isEmpty());
    w.LstSMS->setCurrentItem(last);
    w.LstSMS_DblClick();
    // SMS 5, whose number has no owner: the title falls back to the number in pairs.
    w.LstSMS->setCurrentItem(w.LstSMS->topLevelItem(1));
    w.LstSMS_DblClick();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].text, "Message 1");
    EXPECT_EQ(ui->boxes[0].title, QString::fromUtf8("SMS envoyé à GAEC du Lac, Lamballe"));
    EXPECT_EQ(ui->boxes[1].title, QString::fromUtf8("SMS envoyé à 06 22 22 22 22"));

    // "Lac" occurs in no message text, only in the owner's name, so the search has to look at the
    // matched client to find SMS 1.
    w.TxtRecherche->setText("Lac");
    w.BtnRecherche->click();
    ASSERT_EQ(w.LstSMS->topLevelItemCount(), 1);
    EXPECT_EQ(w.LstSMS->topLevelItem(0)->text(0), "1");
}

// TEST_P bodies run only once their suite is instantiated, and that goes by fixture class: the
// derived fixture needs its own line.
QV_DB_TEST_SUITE(SmsWindowsTest);
QV_DB_TEST_SUITE(SmsTripWindowTest);

}  // namespace
