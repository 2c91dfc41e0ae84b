#include "terminal/TerminalLists.h"

#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"

#include <QHash>

#include <cmath>

namespace Terminal {

namespace {

using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::RecordSet;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

const QString Tab = QStringLiteral("\t");
using KorvaneFunctions::CrLf;
constexpr int Groupes = 15;

// The terminal's decimal point is ".", whatever the workstation uses.
QString thousandths(double value, int width) {
    return QString::asprintf("%0*.3f", width, value);
}

QString groupText(const QString& numero, const QString& quantite, const QString& edj) {
    return Tab + numero + Tab + quantite + Tab + QStringLiteral("0000.000") + Tab + edj + Tab + QStringLiteral("00.0") + Tab +
           QStringLiteral("000") + Tab + QStringLiteral("1");
}

QString pluginSetting(const QString& key, const QString& def) {
    return KorvaneFunctions::GetINIValue(QStringLiteral("plugins.dat"), QStringLiteral("VIv200"), key, def);
}

const QString FormulaMarker = QStringLiteral("NoDerniereFormule");

qint32 markerNumber(const QString& value) {
    return KorvaneFunctions::CLng(KorvaneFunctions::Val(QStringLiteral("0") + value));
}

struct FormulaLine {
    qint32 idfab = 0;
    QString line;
};

// The formula-list line of each batch numbered from `above` (excluded) to
// `upTo` (0: no end), in idfab order. The list and the check of what the
// terminal took build them alike, so that a line equal to the one sent means
// the batch is unchanged.
QList<FormulaLine> formulaLines(qint32 above, qint32 upTo) {
    const QString edj = TexteEDJ(pluginSetting(QStringLiteral("EDJ"), QStringLiteral("0")));
    const qint32 seuil = SeuilEDJ(pluginSetting(QStringLiteral("SeuilEDJ"), QString()));
    QList<FormulaLine> lines;
    RecordSet fabs = upTo > 0 ? OpenReq(QStringLiteral("SELECT idfab, nomfab FROM fab WHERE idfab > ? AND idfab <= ? ORDER BY idfab;"), {above, upTo})
                              : OpenReq(QStringLiteral("SELECT idfab, nomfab FROM fab WHERE idfab > ? ORDER BY idfab;"), {above});
    for (; !fabs.Eof(); fabs.MoveNext()) {
        const qint32 idfab = fabs.Field(QStringLiteral("idfab")).toInt();
        QList<FormulaComponent> components;
        RecordSet rs = OpenReq(QStringLiteral("SELECT idmp, quantitefabmp FROM fab_mp WHERE idfab = ? ORDER BY idfabmp;"), {idfab});
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant q = rs.Field(QStringLiteral("quantitefabmp"));
            components.append({rs.Field(QStringLiteral("idmp")).toInt(), q.isNull() ? 0.0 : KorvaneFunctions::CDbl(q)});
        }
        CloseRs(rs);
        lines.append({idfab, LigneFormule(idfab, fabs.Field(QStringLiteral("nomfab")).toString(), components, edj, seuil)});
    }
    CloseRs(fabs);
    return lines;
}

}  // namespace

QString NumeroTerminal(qint32 n) {
    return (QStringLiteral("0") + QString::number(n)).right(2);
}

QString NomTerminal(const QString& name) {
    return (KorvaneFunctions::CleanAccents(name) + QString(15, QLatin1Char(' '))).left(15);
}

QString TexteEDJ(const QString& edj) {
    if (!KorvaneFunctions::IsNumeric(edj)) return QStringLiteral("000.000");
    double v = std::rint(KorvaneFunctions::CDbl(edj) * 1000.0) / 1000.0;
    if (v < 0 || v > 999) v = 0;
    return thousandths(v, 7);
}

qint32 SeuilEDJ(const QString& seuil) {
    return KorvaneFunctions::IsNumeric(seuil) ? KorvaneFunctions::CLng(KorvaneFunctions::CDbl(seuil)) : 40;
}

QString LigneMP(qint32 idmp, const QString& nommp) {
    return NumeroTerminal(idmp) + Tab + NomTerminal(nommp) + Tab + QStringLiteral("00") + Tab + QStringLiteral("000.000") + Tab +
           QStringLiteral("+") + Tab + QStringLiteral("000000.000") + CrLf;
}

QString LigneFormule(qint32 idfab, const QString& nomfab, const QList<FormulaComponent>& components,
                     const QString& texteEDJ, qint32 seuilEDJ) {
    QString line = NumeroTerminal(idfab % 50) + Tab + NomTerminal(nomfab);
    for (int i = 0; i < Groupes; ++i) {
        if (i < components.size()) {
            const FormulaComponent& c = components.at(i);
            const qint32 kg = KorvaneFunctions::CLng(c.quantitefabmp);
            const QString edj = c.quantitefabmp > double(seuilEDJ) ? texteEDJ : QStringLiteral("000.000");
            line += groupText(NumeroTerminal(c.idmp), QString::asprintf("%05d.000", kg), edj);
        } else {
            line += groupText(QStringLiteral("00"), QStringLiteral("00000.000"), QStringLiteral("000.000"));
        }
    }
    return line + CrLf;
}

QString FichierMP(const QString& jour) {
    return Trap("FrmVIv200.FichierMP", Propagate, {jour}, [&] {
        QString text;
        if (jour != KorvaneData::GetBaseOption(QStringLiteral("DateFichierMP"), QStringLiteral("010105"))) {
            RecordSet rs = OpenReq(QStringLiteral("SELECT idmp, nommp FROM mp WHERE idmp < 100 ORDER BY idmp;"));
            for (; !rs.Eof(); rs.MoveNext())
                text += LigneMP(rs.Field(QStringLiteral("idmp")).toInt(), rs.Field(QStringLiteral("nommp")).toString());
            CloseRs(rs);
        }
        return text;
    });
}

qint32 FormulaList::lastBatchWithin(qint64 length) const {
    qint32 last = 0;
    for (int i = 0; i < ends.size() && ends.at(i) <= length; ++i) last = idfabs.at(i);
    return last;
}

FormulaList FichierFormules() {
    return Trap("FrmVIv200.FichierFormules", Propagate, {}, [&] {
        FormulaList list;
        // A batch whose number is taken but not yet committed is waited for:
        // read without it, the marker would pass it for good (a read-only
        // transaction, the marker's row locked only while the list is read).
        KorvaneData::Transaction t;
        KorvaneData::LockMarker(FormulaMarker);
        list.counter = KorvaneData::GetBaseOption(FormulaMarker, QStringLiteral("0"));
        for (const FormulaLine& f : formulaLines(markerNumber(list.counter), 0)) {
            list.text += f.line;
            list.ends.append(list.text.size());
            list.idfabs.append(f.idfab);
        }
        t.Commit();
        return list;
    });
}

QString AdvanceFormulaMarker(const FormulaList& list, qint64 length, const QString& from) {
    return Trap("FrmVIv200.FichierFormules", Propagate, {from}, [&] {
        const qint32 last = list.lastBatchWithin(length);
        if (last == 0) return from;
        KorvaneData::Transaction t;
        // A new batch and a resend forced wait for this commit; a change saved
        // before the lock is read below, one saved after it is resent by hand.
        if (!KorvaneData::LockMarker(FormulaMarker)) return from;
        // Moved meanwhile (a resend forced): it stays where it was put.
        if (KorvaneData::GetBaseOption(FormulaMarker, QStringLiteral("0")) != from) return from;
        const qint32 derniere = markerNumber(from);
        QHash<qint32, QString> now;
        for (const FormulaLine& f : formulaLines(derniere, last)) now.insert(f.idfab, f.line);
        // The marker passes the batches taken whose line is still the one sent,
        // up to the first that differs: that one and those after it go again
        // with the next list. A batch deleted meanwhile stops it too: only a
        // line found unchanged is passed, and stopping costs no more than the
        // batches after it sent again as they are.
        qint32 to = 0;
        qint64 start = 0;
        for (qsizetype i = 0; i < list.idfabs.size() && list.ends.at(i) <= length; ++i) {
            const qint32 idfab = list.idfabs.at(i);
            const QString sent = list.text.mid(start, list.ends.at(i) - start);
            start = list.ends.at(i);
            if (idfab <= derniere) continue;  // passed with an earlier group
            const auto line = now.constFind(idfab);
            if (line == now.constEnd() || *line != sent) break;
            to = idfab;
        }
        if (to == 0) return from;  // rolled back: nothing written
        AdvanceMarker(FormulaMarker, from, QString::number(to));
        t.Commit();
        return QString::number(to);
    });
}

void AdvanceMarker(const QString& name, const QString& from, const QString& to) {
    KorvaneData::Execute(QStringLiteral("UPDATE parametre SET valeurparam = ? WHERE nomparam = ? AND valeurparam = ?;"), {to, name, from});
}

void AdvanceMPMarker(const QString& from, const QString& jour, const QString& sent) {
    Trap("FrmVIv200.FichierMP", Propagate, {jour}, [&] {
        KorvaneData::Transaction t;
        // A resend forced from now on waits for this commit, and is kept.
        KorvaneData::LockMarker(QStringLiteral("DateFichierMP"));
        if (FichierMP(jour) != sent) return;  // rolled back: the marker stays
        AdvanceMarker(QStringLiteral("DateFichierMP"), from, jour);
        t.Commit();
    });
}

}  // namespace Terminal
