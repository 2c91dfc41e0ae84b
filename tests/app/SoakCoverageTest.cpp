// The random soak against the list of every action that writes: each is drawn
// by a kind or left out with its reason, each kind draws a listed action, and
// every command word and the window it opens is classified, so that a new
// write cannot stay out of the soak unnoticed.
#include "SoakWrites.h"
#include "WorkstationWork.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(SoakCoverage, EveryWriteIsDrawnOrLeftOutWithItsReason) {
    QSet<QString> actions;
    for (const qvws::Write& w : qvws::Writes()) {
        EXPECT_FALSE(actions.contains(w.action)) << "listed twice: " << w.action.toStdString();
        actions.insert(w.action);
        EXPECT_NE(w.kind.isEmpty(), w.reason.isEmpty()) << "drawn by a kind or left out with a reason, one of them: " << w.action.toStdString();
        if (!w.kind.isEmpty()) {
            EXPECT_TRUE(qvws::RandomKinds.contains(w.kind)) << w.action.toStdString() << ": kind " << w.kind.toStdString()
                                                            << " is not drawn by the random soak";
        }
    }
}

TEST(SoakCoverage, EveryKindDrawsAListedWrite) {
    QSet<QString> drawn;
    for (const qvws::Write& w : qvws::Writes()) drawn.insert(w.kind);
    for (const QString& kind : qvws::RandomKinds)
        EXPECT_TRUE(drawn.contains(kind) || qvws::SoakHelperKinds.contains(kind)) << "kind " << kind.toStdString() << " draws no listed write";
}

TEST(SoakCoverage, EveryCommandWordAndItsWindowIsClassified) {
    QSet<QString> quiet;
    for (const qvws::NoWrite& n : qvws::NoWrites()) {
        EXPECT_FALSE(n.reason.isEmpty()) << n.name.toStdString();
        quiet.insert(n.name);
    }
    auto listed = [](const QString& prefix) {
        for (const qvws::Write& w : qvws::Writes())
            if (w.action.startsWith(prefix)) return true;
        return false;
    };
    for (const QString& window : qvws::WindowsOfWords())
        EXPECT_TRUE(listed(window + QLatin1Char(':')) || quiet.contains(window))
            << "window " << window.toStdString() << ": neither its writes listed nor said to write nothing";
    QSet<QString> words;
    for (const qvws::Write& w : qvws::Writes()) words.insert(w.action);
    for (const QString& word : qvws::ProcedureWords())
        EXPECT_TRUE(words.contains(QStringLiteral("mot ") + word) || quiet.contains(word))
            << "word " << word.toStdString() << ": neither listed as a write nor said to write nothing";
}

}  // namespace
