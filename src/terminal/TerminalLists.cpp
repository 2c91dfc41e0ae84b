#include "terminal/TerminalLists.h"

#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"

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
        KorvaneData::LockMarker(QStringLiteral("NoDerniereFormule"));
        list.counter = KorvaneData::GetBaseOption(QStringLiteral("NoDerniereFormule"), QStringLiteral("0"));
        const qint32 derniere = KorvaneFunctions::CLng(KorvaneFunctions::Val(QStringLiteral("0") + list.counter));
        const QString edj = TexteEDJ(pluginSetting(QStringLiteral("EDJ"), QStringLiteral("0")));
        const qint32 seuil = SeuilEDJ(pluginSetting(QStringLiteral("SeuilEDJ"), QString()));
        RecordSet fabs = OpenReq(QStringLiteral("SELECT idfab, nomfab FROM fab WHERE idfab > ? ORDER BY idfab;"), {derniere});
        for (; !fabs.Eof(); fabs.MoveNext()) {
            const qint32 idfab = fabs.Field(QStringLiteral("idfab")).toInt();
            QList<FormulaComponent> components;
            RecordSet rs = OpenReq(QStringLiteral("SELECT idmp, quantitefabmp FROM fab_mp WHERE idfab = ? ORDER BY idfabmp;"), {idfab});
            for (; !rs.Eof(); rs.MoveNext()) {
                const QVariant q = rs.Field(QStringLiteral("quantitefabmp"));
                components.append({rs.Field(QStringLiteral("idmp")).toInt(), q.isNull() ? 0.0 : KorvaneFunctions::CDbl(q)});
            }
            CloseRs(rs);
            list.text += LigneFormule(idfab, fabs.Field(QStringLiteral("nomfab")).toString(), components, edj, seuil);
            list.ends.append(list.text.size());
            list.idfabs.append(idfab);
        }
        CloseRs(fabs);
        t.Commit();
        return list;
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
