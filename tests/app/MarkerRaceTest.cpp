// A list sent on by a marker (the highest number already sent) while other
// workstations write the rows it lists. A row's number is taken when it is
// inserted, before it commits: a list read meanwhile saw a later row committed
// and not the earlier one, its marker moved past both, and the earlier row was
// never sent. The same work done one after the other sends every row.
#include "OtherWorkstation.h"
#include "WorkstationWork.h"

#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchDestinations.h"
#include "manufacturing/BatchRecord.h"
#include "terminal/TerminalLists.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"

#include <QProcess>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

class MarkerRaceTest : public qvtest::OtherWorkstationTest {};

// The weighing terminal's formula list sent while this workstation makes a
// batch and another one makes the next: 64 to 92 batches of 280 never reached
// the terminal. Now the list waits for every batch whose number is taken.
TEST_P(MarkerRaceTest, FormulaListPassesNoBatchStillToCommit) {
    ASSERT_EQ(GetCount("SELECT COUNT(*) FROM parametre WHERE nomparam = 'NoDerniereFormule'"), 1);
    const qint32 before = GetCount("SELECT MAX(idfab) FROM fab");
    ASSERT_TRUE(KorvaneData::SetBaseOption("NoDerniereFormule", QString::number(before)));

    QString theirs;
    QProcess list;
    const qint32 self = session();
    // Our batch has its number; the other's, numbered after it, commits; then
    // the terminal's list is read and acknowledged.
    KorvaneData::BeforeNextCommit([&] {
        theirs = runOther("fab_creation", 1, 1);
        startUntilEndedOrBlockedBy(list, "liste_formules", 2, 0, self);
    });
    const qint32 line = qvws::FabLine(0);
    const qint32 proposed = Manufacturing::QuantiteProposee({line});
    const qint32 mine = Manufacturing::EnregistrerFabrication(*Manufacturing::LireLigneReference(line), {line}, proposed, proposed, 0,
                                                              KorvaneFunctions::SysClock().now());
    KorvaneData::BeforeNextCommit({});
    ASSERT_TRUE(ended(list)) << "the list never ended";
    const QString sent = QString::fromUtf8(list.readAllStandardOutput()).trimmed();
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardError()).count("CONFLICTS"), 0);

    ASSERT_TRUE(theirs.startsWith("OK ")) << theirs.toStdString();
    const qint32 other = theirs.mid(3).toInt();
    ASSERT_GT(mine, before);
    ASSERT_GT(other, mine) << "the other batch is numbered after ours";
    ASSERT_TRUE(sent.startsWith("OK")) << sent.toStdString();

    // Each batch was in the list sent, or is in the next one.
    const QStringList inList = sent.mid(3).split(',', Qt::SkipEmptyParts);
    const QList<qint32> next = Terminal::FichierFormules().idfabs;
    for (qint32 idfab : {mine, other})
        EXPECT_TRUE(inList.contains(QString::number(idfab)) || next.contains(idfab))
            << "batch " << idfab << " never reaches the terminal; sent: " << sent.toStdString() << ", marker "
            << KorvaneData::GetBaseOption("NoDerniereFormule", "0").toStdString();
}

// The raw-material list built from a forced resend ("010105") and on its way
// to the terminal while another workstation adds a raw material and forces
// the resend again: the force writes the value the list was built from, the
// marker moved past it to today, and the new raw material waited for the next
// day. Now the marker moves only when the list is still the one sent.
TEST_P(MarkerRaceTest, RawMaterialListForcedDuringItsTransferIsSentAgain) {
    ASSERT_TRUE(KorvaneData::SetBaseOption("DateFichierMP", "010105"));
    const QString jour = KorvaneFunctions::SysClock().today().toString("ddMMyy");
    const QString from = KorvaneData::GetBaseOption("DateFichierMP", "010105");
    const QString sent = Terminal::FichierMP(jour);
    ASSERT_FALSE(sent.isEmpty());
    // During the transfer.
    const QString added = runOther("mp_nouvelle", 1, 0);
    ASSERT_TRUE(added.startsWith("OK ")) << added.toStdString();
    const QString name = added.mid(3).section('|', 0, 0);
    const qint32 idmp = GetCount("SELECT idmp FROM mp WHERE nommp = ?", {name});
    ASSERT_GT(idmp, 0);
    ASSERT_LT(idmp, 100) << "a raw material the terminal lists";
    ASSERT_TRUE(runOther("liste_mp", 0, 0).startsWith("OK F ")) << "the resend forced";
    // The terminal took the list: the connection moves the marker.
    Terminal::AdvanceMPMarker(from, jour, sent);
    EXPECT_EQ(KorvaneData::GetBaseOption("DateFichierMP", "?"), "010105") << "the forced resend was passed";
    EXPECT_TRUE(Terminal::FichierMP(jour).contains(Terminal::LigneMP(idmp, name))) << "the next list holds the new raw material";
}

// The formula list on its way to the terminal while another workstation
// changes a batch of it and the resend is asked: the marker, still below the
// batch, had nothing to set back, the acknowledgement moved it past the batch,
// and the terminal kept the old batch for good. Now the marker passes only the
// batches still as sent; the batch changed goes with the next list.
TEST_P(MarkerRaceTest, FormulaBatchChangedDuringItsTransferIsSentAgain) {
    ASSERT_TRUE(KorvaneData::SetBaseOption("NoDerniereFormule", QString::number(qvws::ModFab(0) - 1)));
    const Terminal::FormulaList list = Terminal::FichierFormules();
    const qint32 changed = qvws::ModFab(1);
    ASSERT_EQ(list.idfabs, QList<qint32>({qvws::ModFab(0), changed}));
    // During the transfer: its last line given 104 kg by workstation 4, then the resend.
    const QString saved = runOther("fabrication_modifiee", 4, 1);
    ASSERT_TRUE(saved.startsWith("OK")) << saved.toStdString();
    Manufacturing::RenvoyerSurIDe(changed);
    // The terminal took the whole list.
    EXPECT_EQ(Terminal::AdvanceFormulaMarker(list, list.text.size(), list.counter), QString::number(qvws::ModFab(0)));

    const Terminal::FormulaList next = Terminal::FichierFormules();
    EXPECT_EQ(next.idfabs, QList<qint32>({changed})) << "marker " << KorvaneData::GetBaseOption("NoDerniereFormule", "0").toStdString();
    EXPECT_TRUE(next.text.contains("\t00104.000\t")) << next.text.toStdString();
}

// The acknowledgement read the batches, the change was not yet saved, and it
// is about to move the marker past the batch; the change is saved and its
// resend asked on another workstation. The resend read the marker, still below
// the batch, and had nothing to set back. Now it waits for the marker's lock
// and sets back the move it was waiting for.
TEST_P(MarkerRaceTest, FormulaResendAskedWhileTheMarkerMovesIsKept) {
    ASSERT_TRUE(KorvaneData::SetBaseOption("NoDerniereFormule", QString::number(qvws::ModFab(0) - 1)));
    const Terminal::FormulaList list = Terminal::FichierFormules();
    const qint32 changed = qvws::ModFab(1);
    ASSERT_EQ(list.idfabs, QList<qint32>({qvws::ModFab(0), changed}));

    QString saved;
    QProcess resend;
    const qint32 self = session();
    KorvaneData::BeforeNextCommit([&] {
        saved = runOther("fabrication_modifiee", 4, 1);
        startUntilEndedOrBlockedBy(resend, "renvoi_ide", 1, 1, self);
    });
    EXPECT_EQ(Terminal::AdvanceFormulaMarker(list, list.text.size(), list.counter), QString::number(changed));
    KorvaneData::BeforeNextCommit({});
    ASSERT_TRUE(ended(resend)) << "the resend never ended";
    const QString asked = QString::fromUtf8(resend.readAllStandardOutput()).trimmed();
    EXPECT_EQ(QString::fromUtf8(resend.readAllStandardError()).count("CONFLICTS"), 0);
    ASSERT_TRUE(saved.startsWith("OK")) << saved.toStdString();
    ASSERT_TRUE(asked.startsWith("OK")) << asked.toStdString();

    const Terminal::FormulaList next = Terminal::FichierFormules();
    EXPECT_EQ(next.idfabs, QList<qint32>({changed})) << "marker " << KorvaneData::GetBaseOption("NoDerniereFormule", "0").toStdString();
    EXPECT_TRUE(next.text.contains("\t00104.000\t")) << next.text.toStdString();
}

// A batch of the list deleted by another workstation during the transfer:
// the marker stops before it, and the batches after it go again as they were.
TEST_P(MarkerRaceTest, FormulaBatchDeletedDuringItsTransferStopsTheMarker) {
    ASSERT_TRUE(KorvaneData::SetBaseOption("NoDerniereFormule", "0"));
    const Terminal::FormulaList list = Terminal::FichierFormules();
    ASSERT_EQ(list.idfabs, QList<qint32>({1, 2, qvws::PartFab(0), qvws::PartFab(1), qvws::ModFab(0), qvws::ModFab(1)}));
    const QString deleted = runOther("suppression_lot", 1, 1);
    ASSERT_TRUE(deleted.startsWith("OK")) << deleted.toStdString();
    ASSERT_EQ(GetCount("SELECT COUNT(*) FROM fab WHERE idfab = 2"), 0);
    EXPECT_EQ(Terminal::AdvanceFormulaMarker(list, list.text.size(), list.counter), "1");

    const Terminal::FormulaList next = Terminal::FichierFormules();
    EXPECT_EQ(next.idfabs, QList<qint32>({qvws::PartFab(0), qvws::PartFab(1), qvws::ModFab(0), qvws::ModFab(1)}));
    EXPECT_EQ(next.text, list.text.mid(list.ends[1]));
}

// The batch window's "Renvoi sur IDe" on a batch another workstation deleted
// since the window opened: the marker went back below it and every batch
// after it was sent to the terminal again for nothing, the user told
// nothing. Now the resend is refused, says why, and the marker stays.
TEST_P(MarkerRaceTest, ResendOfABatchDeletedMeanwhileIsRefused) {
    const QString marker = QString::number(qvws::ModFab(1));
    ASSERT_TRUE(KorvaneData::SetBaseOption("NoDerniereFormule", marker));
    const QString deleted = runOther("suppression_lot", 1, 1);
    ASSERT_TRUE(deleted.startsWith("OK")) << deleted.toStdString();
    const qsizetype shown = ui->boxes.size();
    KorvaneFunctions::Trap("FrmFabrication.CmdRenvoiIDe_Click", KorvaneFunctions::Report, {}, [] { Manufacturing::RenvoyerSurIDe(2); });
    ASSERT_EQ(ui->boxes.size(), shown + 1);
    EXPECT_TRUE(ui->boxes.last().text.startsWith(Manufacturing::MessageFabSupprimee({}))) << ui->boxes.last().text.toStdString();
    EXPECT_EQ(KorvaneData::GetBaseOption("NoDerniereFormule", "0"), marker);
}

QV_SERVER_TEST_SUITE(MarkerRaceTest);

}  // namespace
