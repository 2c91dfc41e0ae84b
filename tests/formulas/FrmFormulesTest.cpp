// The formula list offscreen: its filters and the listing they run, the
// selection kept across a filter change, the three modes and what each
// enables, the save that returns to browsing, the two print buttons and the
// layout with its least size kept in twips.
#include "FormulaWindowFixture.h"

#include "FakePrinters.h"
#include "FakeShell.h"
#include "ScopedState.h"
#include "data/SqlRunner.h"
#include "formulas/FormuleFrame.h"
#include "formulas/FrmFormules.h"
#include "print/FrmKorvanePrint.h"
#include "print/Printers.h"
#include "base/SettingsStore.h"
#include "shell/Commands.h"
#include "shelldb/CtlListe.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QMouseEvent>
#include <QTreeWidget>

using KorvaneData::GetCount;
using qvtest::FormulaWindowTest;

namespace {

class FrmFormulesTest : public FormulaWindowTest {
protected:
    FrmFormules* open() {
        KorvaneMain::Exec("formules");
        QApplication::processEvents();
        return qobject_cast<FrmFormules*>(KorvaneMain::CommandRegistry::loadedForm("FrmFormules"));
    }
    static QStringList listed(FrmFormules* w) {
        QStringList out;
        for (int i = 0; i < w->LstFormules->topLevelItemCount(); ++i) out << w->LstFormules->topLevelItem(i)->text(0);
        return out;
    }
    static QString selected(FrmFormules* w) {
        QTreeWidgetItem* item = w->LstFormules->currentItem();
        return item && item->isSelected() ? item->text(0) : QString();
    }
    // A click on the row, as the user makes it.
    static void click(FrmFormules* w, const QString& name) {
        for (int i = 0; i < w->LstFormules->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = w->LstFormules->topLevelItem(i);
            if (item->text(0) != name) continue;
            w->LstFormules->scrollToItem(item);
            QWidget* view = w->LstFormules->viewport();
            const QPointF at = w->LstFormules->visualItemRect(item).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &release);
        }
    }
    static QStringList entries(CtlListe* list) {
        QStringList out;
        for (int i = 0; i < list->Combo()->count(); ++i) out << list->Combo()->itemText(i);
        return out;
    }
    // What the mode matrix looks at, as "on"/"off" per control.
    static QString modeOf(FrmFormules* w) {
        FormuleFrame* p = w->Pane;
        auto on = [](QWidget* x) { return x->isEnabled() ? '1' : '0'; };
        QString s;
        s += on(w->TxtFiltreNom), s += on(w->LstFormules), s += on(w->BtnCreer), s += on(w->BtnModifier);
        s += ' ';
        s += on(p->TxtNomFormule), s += on(w->BtnOK), s += on(w->BtnAnnuler);
        s += ' ';
        s += p->ChkCompo->isHidden() ? 'h' : (p->ChkCompo->isChecked() ? 'x' : '-'), s += on(p->ChkCompo);
        s += ' ';
        s += on(p->BtnAjout);
        return s;
    }
};

// Loading: the filter lists with their all-entries, the first listing of the
// active formulas with nothing selected and the pane cleared for a new one.
TEST_P(FrmFormulesTest, LoadingAndFilterLists) {
    FrmFormules* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(open(), w);
    EXPECT_EQ(w->windowTitle(), "Gestion des formules");
    EXPECT_EQ(entries(w->CmbFiltreCDC), QStringList({"[tous]", "Bio", "STNO"}));
    EXPECT_EQ(entries(w->CmbFiltreDepot), QStringList({"[tous]", "Dépôt principal", "Silo Nord"}));
    EXPECT_EQ(entries(w->CmbFiltreFamilleFab), QStringList({"[toutes]", "Granulés"}));
    // Active raw materials only, in the engine's name order ("[" sorts differently by collation).
    QStringList mps = entries(w->CmbFiltreMP);
    ASSERT_FALSE(mps.isEmpty());
    EXPECT_EQ(mps.takeFirst(), "[toutes]");
    mps.removeOne("[autre]");
    EXPECT_EQ(mps, QStringList({"Maïs", "Orge", "Soja"}));
    EXPECT_EQ(w->CmbFiltreComplement->GetDesc(), "[tous]");

    EXPECT_EQ(listed(w), QStringList({"Agneau", "Vache 18"}));
    EXPECT_EQ(w->ReqListe().sql, "SELECT * FROM formule WHERE 1=1 AND afficher = '1' ORDER BY nomformule");
    EXPECT_EQ(w->DescFiltre(), "actives");
    EXPECT_EQ(selected(w), "");
    EXPECT_TRUE(w->Pane->nouvelle);
    EXPECT_EQ(w->Pane->TxtNoInt->text(), "4");
    // The pane stays editable beside the live list until a formula is shown.
    EXPECT_EQ(modeOf(w), "1111 111 h1 1");

    w->ChkFiltreInactives->click();
    EXPECT_EQ(listed(w), QStringList({"Agneau", "Porc croissance", "Vache 18"}));
    EXPECT_EQ(w->DescFiltre(), "actives et inactives");
}

// Browsing, creating and modifying, with "Annuler" back to browsing on the
// same formula.
TEST_P(FrmFormulesTest, ModeMatrix) {
    FrmFormules* w = open();
    ASSERT_TRUE(w);
    FormuleFrame* p = w->Pane;
    // "Modifier" with nothing selected does nothing.
    w->BtnModifier->click();
    EXPECT_EQ(modeOf(w), "1111 111 h1 1");

    click(w, "Vache 18");
    EXPECT_EQ(p->TxtNomFormule->text(), "Vache 18");
    EXPECT_FALSE(p->nouvelle);
    EXPECT_EQ(modeOf(w), "1111 000 -0 0");  // browsing

    w->BtnCreer->click();
    EXPECT_EQ(modeOf(w), "0000 111 h1 1");  // creating
    EXPECT_TRUE(p->nouvelle);
    EXPECT_EQ(p->TxtNomFormule->text(), "");
    EXPECT_EQ(selected(w), "Vache 18");  // the list keeps its selection
    EXPECT_FALSE(p->BtnImprimerCompo->isEnabled());

    w->BtnAnnuler->click();
    EXPECT_EQ(modeOf(w), "1111 000 -0 0");
    EXPECT_EQ(p->TxtNomFormule->text(), "Vache 18");

    w->BtnModifier->click();
    EXPECT_EQ(modeOf(w), "0000 111 -1 0");  // modifying, composition locked
    EXPECT_FALSE(p->nouvelle);
    EXPECT_TRUE(p->BtnImprimerCompo->isEnabled());
    p->ChkCompo->click();
    EXPECT_EQ(modeOf(w), "0000 111 x1 1");
    EXPECT_FALSE(p->BtnImprimerCompo->isEnabled());

    // The close box of its frame asks while the composition is unlocked.
    QPointer<FrmFormules> alive = w;
    QMdiArea area;
    area.addSubWindow(w);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Formule");

    w->BtnAnnuler->click();
    EXPECT_EQ(modeOf(w), "1111 000 -0 0");
    // A double click modifies too.
    emit w->LstFormules->itemDoubleClicked(w->LstFormules->currentItem(), 0);
    EXPECT_EQ(modeOf(w), "0000 111 -1 0");
}

// A filter change lists again and keeps the selected formula while it is
// listed; when it leaves the list, nothing is selected and the pane is
// cleared. The raw-material filter looks at current compositions only.
TEST_P(FrmFormulesTest, SelectionKeptAcrossFilters) {
    FrmFormules* w = open();
    ASSERT_TRUE(w);
    click(w, "Vache 18");
    w->TxtFiltreNom->setText("vach");
    EXPECT_EQ(listed(w), QStringList({"Vache 18"}));
    EXPECT_EQ(selected(w), "Vache 18");
    EXPECT_EQ(w->Pane->TxtNomFormule->text(), "Vache 18");
    EXPECT_EQ(w->DescFiltre(), "actives, nom contient vach");

    w->TxtFiltreNom->setText("");
    w->CmbFiltreMP->SetDesc("Maïs");  // only in Vache 18's older composition
    EXPECT_TRUE(listed(w).isEmpty());
    EXPECT_EQ(selected(w), "");
    EXPECT_EQ(w->Pane->TxtNomFormule->text(), "");
    EXPECT_EQ(w->Pane->TxtNoInt->text(), "4");
    EXPECT_EQ(w->DescFiltre(), "actives, contient = Maïs");

    w->CmbFiltreMP->SetDesc("Soja");
    EXPECT_EQ(listed(w), QStringList({"Agneau", "Vache 18"}));
    w->CmbFiltreMP->SetID("0");
    w->CmbFiltreCDC->SetDesc("STNO");  // a default cahier des charges is never linked
    EXPECT_TRUE(listed(w).isEmpty());
    w->CmbFiltreCDC->SetDesc("Bio");
    EXPECT_EQ(listed(w), QStringList({"Vache 18"}));
}

// "OK" on a new formula saves it and returns to browsing on the formula that
// was selected before; on a modified one it shows what was saved.
TEST_P(FrmFormulesTest, SaveReturnsToBrowsing) {
    FrmFormules* w = open();
    ASSERT_TRUE(w);
    FormuleFrame* p = w->Pane;
    click(w, "Vache 18");
    w->BtnCreer->click();
    p->TxtNomFormule->setText("Bélier");
    p->CmbNomMP->setEditText("Orge");
    p->TxtQuantite->setText("100");
    p->BtnAjout->click();
    w->BtnOK->click();
    EXPECT_EQ(statusText(), "Formule enregistrée !");
    EXPECT_EQ(listed(w), QStringList({"Agneau", "Bélier", "Vache 18"}));
    EXPECT_EQ(selected(w), "Vache 18");
    EXPECT_EQ(p->TxtNomFormule->text(), "Vache 18");
    EXPECT_EQ(modeOf(w), "1111 000 -0 0");

    // A refused save keeps the mode and what was typed.
    w->BtnModifier->click();
    p->TxtCodeEAN->setText("123");
    w->BtnOK->click();
    EXPECT_EQ(statusText(), "Le code EAN-13 est invalide.");
    EXPECT_EQ(modeOf(w), "0000 111 -1 0");
    p->TxtCodeEAN->clear();
    p->TxtNomFormule->setText("Vache 18 bis");
    w->BtnOK->click();
    EXPECT_EQ(selected(w), "Vache 18 bis");
    EXPECT_EQ(p->TxtNomFormule->text(), "Vache 18 bis");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM formule_compo WHERE idformule = 1"), 2);
}

// "Imprimer composition" hands the shown formula's current composition to
// the composition sheet; it stays off without one. The SMS button follows the
// number of lines here.
TEST_P(FrmFormulesTest, CompositionPrintAndSmsButtons) {
    FrmFormules* w = open();
    ASSERT_TRUE(w);
    FormuleFrame* p = w->Pane;
    w->ChkFiltreInactives->click();
    click(w, "Porc croissance");
    EXPECT_FALSE(p->BtnImprimerCompo->isEnabled());
    click(w, "Agneau");  // one line
    EXPECT_TRUE(p->BtnImprimerCompo->isEnabled());
    EXPECT_FALSE(p->BtnAfficherPourcent->isEnabled());
    EXPECT_FALSE(p->BtnSMS->isEnabled());
    p->BtnImprimerCompo->click();
    click(w, "Vache 18");
    EXPECT_TRUE(p->BtnSMS->isEnabled());
    p->BtnImprimerCompo->click();
    EXPECT_EQ(handOvers.sheets, (QList<std::pair<qint32, QString>>{{3, "A"}, {2, "A"}}));
    p->BtnSMS->click();
    EXPECT_EQ(handOvers.messages, QStringList({"Vache 18\r\nOrge (60%), Soja (40%)"}));
}

// "Imprimer liste": the last listing under its title, read back from the PDF
// the preview writes; an empty list only beeps.
TEST_P(FrmFormulesTest, ListPrint) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    const QString run = env.root() + "run";
    QDir().mkpath(run);
    qvtest::ScopedEnv runtime{"XDG_RUNTIME_DIR", QFile::encodeName(run)};
    qvtest::ScopedFakePrinters printers;
    printers->names << Print::PdfPrinterName;
    qvtest::ScopedFakeShell shell{qvtest::ScopedFakeShell::Waits::Real};

    FrmFormules* w = open();
    ASSERT_TRUE(w);
    w->TxtFiltreNom->setText("a");
    w->BtnCreer->click();  // the print uses the last listing, whatever the pane holds
    ui->dialogs.push_back([](QDialog& d) { static_cast<FrmKorvanePrint&>(d).button("PDFOpen")->trigger(); });
    w->BtnImprimerListe->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_EQ(shell->opened.size(), 1);
    QProcess pdf;
    pdf.start("pdftotext", {"-layout", shell->opened[0], "-"});
    ASSERT_TRUE(pdf.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Liste des formules [actives, nom contient a] [14/12/2026 10:42]")) << text.toStdString();
    EXPECT_TRUE(text.indexOf("Agneau") >= 0 && text.indexOf("Vache 18") > text.indexOf("Agneau")) << text.toStdString();
    EXPECT_FALSE(text.contains("Porc croissance"));

    w->BtnAnnuler->click();
    w->TxtFiltreNom->setText("zzz");
    const int beeps = ui->beeps;
    w->BtnImprimerListe->click();
    EXPECT_EQ(ui->beeps, beeps + 1);
    EXPECT_EQ(shell->opened.size(), 1);
}

// Below its least size the window snaps back to 14565 × 8820 twips; the pane
// keeps its width against the right edge; the size is stored in twips.
TEST_P(FrmFormulesTest, LayoutAndStoredSize) {
    FrmFormules* w = open();
    ASSERT_TRUE(w);
    w->show();
    QApplication::processEvents();
    w->resize(400, 300);
    QApplication::processEvents();
    const QSize outer = w->frameGeometry().size();
    EXPECT_GE(outer.width(), 14565 / 15);
    EXPECT_GE(outer.height(), 8820 / 15);
    const int paneWidth = w->FrameFormule->width();
    EXPECT_EQ(w->FrameFormule->x() + paneWidth, w->width() - 4);
    // At the least size nothing of the pane or of the list side is cut off or covered.
    EXPECT_LT(w->BtnImprimerListe->geometry().right(), w->BtnModifier->x());
    EXPECT_EQ(cutOff(w), QStringList());
    w->resize(1300, 700);  // within the tests' 1366x768 screen
    QApplication::processEvents();
    EXPECT_EQ(w->FrameFormule->width(), paneWidth);
    EXPECT_EQ(w->FrameFormule->x() + paneWidth, w->width() - 4);
    EXPECT_EQ(w->FrameFormules->width(), w->FrameFormule->x() - 4 - 6);
    EXPECT_EQ(w->FrameFiltrage->width(), w->LstFormules->width());
    EXPECT_EQ(w->FrameFormule->height(), w->height() - 12);

    const QSize last = w->frameGeometry().size();
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(KorvaneFunctions::GetSetting("Formules", "Width"), QString::number(last.width() * 15));
    EXPECT_EQ(KorvaneFunctions::GetSetting("Formules", "Height"), QString::number(last.height() * 15));

    // The next opening takes the stored size again.
    FrmFormules* again = open();
    ASSERT_TRUE(again);
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->frameGeometry().size(), last);
}

}  // namespace

QV_DB_TEST_SUITE(FrmFormulesTest);
