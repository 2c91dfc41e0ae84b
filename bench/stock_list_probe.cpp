// The raw-material card's stock list on the mill's busiest raw material,
// scrolled as a user scrolls it: to the end of its series, a scroll to the
// list's end at a time, then back to its start, then the window closed.
// Prints the pages read (statements sent by the scrolls), the rows the list
// held at most, the process's memory at its peak over the scrolling
// (VmHWM, set back before the window opens) and its resident size before
// the window opened and after it closed. Goal: <= 150 MB at the peak
// whatever is scrolled, and the list's memory given back at the close.
//
//   ./build/bench/stock_list_probe [--scale 1.0] [--seed 42] <target>
//   target: sqlite:<file> | mysql://user:pass@host:port/db | psql://user:pass@host:port/db
//   (the mill is made there first when the target holds none)
#include "FixedClock.h"
#include "HeadlessRun.h"
#include "MakeMill.h"
#include "Memory.h"
#include "app/Wiring.h"
#include "base/AppState.h"
#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "shell/Commands.h"
#include "shell/FormRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdio>

namespace {

QWidget* openedMP() {
    const QList<QWidget*> forms = KorvaneMain::FormRegistry::forms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it)
        if (qstrcmp((*it)->metaObject()->className(), "FrmMP") == 0) return *it;
    return nullptr;
}

int probe(const qvbench::MillArgs& args) {
    if (!qvbench::OpenMill("stock_list_probe", args)) return 1;
    // The mill's last morning (make-mill's history ends on 1 December 2026).
    qvtest::ScopedClock clock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 2), QTime(8, 0))));
    KorvaneData::Transaction untouched;  // never committed
    const QString idmp = KorvaneData::GetStringValue(
        QStringLiteral("SELECT idmp FROM fab_mp GROUP BY idmp ORDER BY COUNT(*) DESC, idmp LIMIT 1"), QString());
    const QString nom = KorvaneData::GetStringValue(QStringLiteral("SELECT nommp FROM mp WHERE idmp = ?"), QString(), {idmp});
    const qint64 operations = KorvaneData::GetCount(
        QStringLiteral("SELECT COUNT(*) FROM stock_op WHERE idstockserie = (SELECT idstockserie FROM mp WHERE idmp = ?)"), {idmp});
    QApplication::processEvents();
    const double before = qvbench::ResidentMb();
    qvbench::ResetPeakMemory();

    KorvaneMain::Exec(QStringLiteral("mp"));
    QApplication::processEvents();
    QPointer<QWidget> w = openedMP();
    auto* mps = w ? w->findChild<QTreeWidget*>(QStringLiteral("LstMP")) : nullptr;
    auto* list = w ? w->findChild<QTreeWidget*>(QStringLiteral("LstStocks")) : nullptr;
    if (!mps || !list) {
        std::fprintf(stderr, "stock_list_probe: no raw-material window\n");
        return 1;
    }
    const QList<QTreeWidgetItem*> found = mps->findItems(nom, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty()) {
        std::fprintf(stderr, "stock_list_probe: %s not listed\n", qPrintable(nom));
        return 1;
    }
    mps->setCurrentItem(found.first());
    QApplication::processEvents();
    const double opened = qvbench::ResidentMb();
    int most = list->topLevelItemCount();

    // Scrolls until a scroll reads nothing more; gives the statements sent.
    const auto scrollAll = [&](bool down, int* scrolls) {
        const qint64 start = KorvaneData::StatementCount;
        for (*scrolls = 0;; ++*scrolls) {
            const qint64 sent = KorvaneData::StatementCount;
            down ? list->scrollToBottom() : list->scrollToTop();
            QApplication::processEvents();
            most = std::max(most, list->topLevelItemCount());
            if (KorvaneData::StatementCount == sent) break;
        }
        return KorvaneData::StatementCount - start;
    };
    QElapsedTimer t;
    t.start();
    int downScrolls = 0, upScrolls = 0;
    const qint64 down = scrollAll(true, &downScrolls);
    const qint64 downMs = t.restart();
    const double atEnd = qvbench::ResidentMb();
    const qint64 up = scrollAll(false, &upScrolls);
    const qint64 upMs = t.elapsed();
    const double peak = qvbench::ResidentMb(true);
    const int held = list->topLevelItemCount();

    w->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const bool closed = w.isNull();
    const double after = qvbench::ResidentMb();

    std::printf("the busiest raw material: idmp %s \"%s\", %lld operations in its series\n", qPrintable(idmp), qPrintable(nom),
                static_cast<long long>(operations));
    std::printf("to the end: %d scrolls, %lld statements, %lld ms; back to the start: %d scrolls, %lld statements, %lld ms\n",
                downScrolls, static_cast<long long>(down), static_cast<long long>(downMs), upScrolls, static_cast<long long>(up),
                static_cast<long long>(upMs));
    std::printf("rows held: at most %d, at the end %d\n", most, held);
    std::printf("memory (MB): before the window %.0f, window open %.0f, list at its end %.0f, peak %.0f, window closed %.0f (%s)\n",
                before, opened, atEnd, peak, after, closed ? "window deleted" : "window still there");
    std::printf("goal (peak <= 150 MB): %s\n", peak <= 150 ? "met" : "missed");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qvbench::HeadlessRun headless;
    KorvaneFunctions::ShippedPath = QStringLiteral(QV_SHARE_DIR "/");
    App::app::Wire();
    const qvbench::MillArgs args = qvbench::ParseMillArgs(app.arguments().mid(1), {}, 1.0);
    if (args.target.isEmpty()) {
        std::fprintf(stderr, "usage: stock_list_probe [--scale 1.0] [--seed 42] <target>\n");
        return 2;
    }
    try {
        const int rc = probe(args);
        KorvaneData::Disconnect();
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stock_list_probe: %s\n", e.what());
        return 1;
    }
}
