#pragma once
// A mill for the weighing terminal: the terminal's section of plugins.dat,
// a fixed clock (14/12/2026 09:41), and short builders for raw materials,
// batches and their lines.
#include "DbFixture.h"
#include "FixedClock.h"
#include "data/SqlRunner.h"

#include <QDateTime>

namespace qvtest {

class TerminalTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        clock.set(std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27))));
        plugins("");
    }
    // The terminal's section of plugins.dat with the given extra lines.
    void plugins(const QByteArray& lines) {
        TempEnv::writeFile(env.home() + "plugins.dat", "[Plugins]\r\nCount=0\r\n\r\n[VIv200]\r\n" + lines);
    }
    void mp(qint32 idmp, const QString& nom) {
        insertRow("mp", {{"idmp", idmp}, {"nommp", nom}});
    }
    void fab(qint32 idfab, const QString& nom) {
        insertRow("fab", {{"idfab", idfab}, {"nomfab", nom}, {"dateheurefab", "202612140800"}, {"quantitefab", 0}});
    }
    // A batch line; gives its idfabmp.
    qint32 line(qint32 idfab, qint32 idmp, qint32 quantite) {
        insertRow("fab_mp", {{"idfab", idfab}, {"idmp", idmp}, {"nocellule", "1"}, {"quantitefabmp", quantite},
                             {"quantitepesee", QVariant()}, {"typepesee", "0"}, {"dateheure", ""}});
        return KorvaneData::GetCount("SELECT MAX(idfabmp) FROM fab_mp");
    }
    QString option(const QString& name) {
        return KorvaneData::GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = ?", "<none>", {name});
    }
    void setOption(const QString& name, const QString& value) {
        KorvaneData::Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?", {value, name});
    }
    ScopedClock clock;
};

}  // namespace qvtest
