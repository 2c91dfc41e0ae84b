#include "formulas/FormulaImport.h"

#include <QHash>
#include <QSet>

#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/Dialect.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/References.h"
#include "data/Transaction.h"
#include "base/AppState.h"
#include "base/EntryNumbers.h"
#include "base/TextUtils.h"
#include "base/Conflict.h"

#include <QMap>
#include <QVarLengthArray>
#include <QSqlQuery>

#include <algorithm>
#include <bit>
#include <limits>

namespace Formulas {

using KorvaneData::CloseRs;
using KorvaneData::Execute;
using KorvaneData::OpenReq;
using KorvaneFunctions::Decimales;

namespace {

// The code stays literal inside the LIKE patterns.
QString likeLiteral(QString code) {
    code.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    code.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    code.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return code;
}

KorvaneFunctions::Single linePercent(const QString& text) {
    const QString t = Decimales(text);
    return KorvaneFunctions::IsNumeric(t) ? KorvaneFunctions::CSng(t) : KorvaneFunctions::Single(0);
}

// The seven digits the single holds, as the decimal column stores them.
double storedPercent(KorvaneFunctions::Single s) { return QString::number(double(s), 'g', 7).toDouble(); }

}  // namespace

QString TextePourcent(KorvaneFunctions::Single p) { return KorvaneFunctions::CStr(p); }

QString QuestionImport(int n) {
    return n == 1 ? QStringLiteral("Importer la formule sélectionnée ?")
                  : QStringLiteral("Importer les ") + QString::number(n) + QStringLiteral(" formules sélectionnées ?");
}

qint32 ImportFormules::MatchMP(const QString& code) {
    const qint32 exact = KorvaneData::GetField(QStringLiteral("mp"), QStringLiteral("idmp"), QStringLiteral("codeformule"), code, 0).toInt();
    if (exact != 0) return exact;
    const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
    const QString like = d.likeCi(QStringLiteral("codeformule"), QStringLiteral("?"));
    const QString lit = likeLiteral(code);
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idmp FROM mp WHERE ") + like + QStringLiteral(" OR ") + like +
                                   QStringLiteral(" OR ") + like + QStringLiteral(";"),
                               {lit + QStringLiteral(";%"), QStringLiteral("%;") + lit + QStringLiteral(";%"), QStringLiteral("%;") + lit});
    const qint32 id = rs.Eof() ? 0 : rs.Field("idmp").toInt();
    CloseRs(rs);
    return id;
}

namespace {

// A whole number read in place; any other value as the driver gives it.
qint32 wholeOf(const KorvaneData::RawRow& r, int i) {
    if (r.kind(i) == KorvaneData::RawRow::Whole) {
        const qint64 v = r.whole(i);
        if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) return qint32(v);
    }
    return r.value(i).toInt();
}

// The rows whose code column holds one of the codes, read a slice of codes at
// a time: by code as stored, the lowest identifier first. A code the server
// matched only through its collation (case, accents) is not among them.
// The rows' names come in the same statements, by identifier, and `more`
// (a fourth column, an integer) when asked.
QHash<QString, qint32> idsByCode(const QString& table, const QString& idColumn, const QString& codeColumn, const QStringList& codes,
                                 const QString& nameColumn, QHash<qint32, QString>& names, const QString& more = {},
                                 QHash<qint32, qint32>* mores = nullptr) {
    QHash<QString, qint32> out;
    const QString extra = more.isEmpty() ? QString() : QStringLiteral(", ") + more;
    for (qsizetype from = 0; from < codes.size(); from += KorvaneData::IdSliceSize) {
        const QStringList slice = codes.mid(from, KorvaneData::IdSliceSize);
        QVariantList params;
        for (const QString& c : slice) params << c;
        QStringList marks(slice.size(), QStringLiteral("?"));
        // Read as the engine sends them: a text or a whole number in place.
        using KorvaneData::RawRow;
        KorvaneData::ForEachRawRow(
            QStringLiteral("SELECT %1, %2, %5%6 FROM %3 WHERE %2 IN (%4) ORDER BY %1;")
                .arg(idColumn, codeColumn, table, marks.join(QLatin1Char(',')), nameColumn, extra),
            params,
            [&](const RawRow& r) {
                const QString code = r.kind(1) == RawRow::Text ? QString::fromUtf8(r.utf8(1)) : r.value(1).toString();
                const qint32 id = wholeOf(r, 0);
                if (!out.contains(code)) out.insert(code, id);
                names.insert(id, r.kind(2) == RawRow::Text ? QString::fromUtf8(r.utf8(2)) : KorvaneFunctions::CStr(r.value(2)));
                if (mores) mores->insert(id, wholeOf(r, 3));
            },
            KorvaneData::RawRows::Held);
    }
    return out;
}

// A formula's latest composition, as a column of a statement over formule.
const QString kDerniereCompo = QStringLiteral("(SELECT MAX(c.idformulecompo) FROM formule_compo c WHERE c.idformule = formule.idformule)");

}  // namespace

KorvaneFunctions::Single ImportFormules::valeur(const QString& pourcent) {
    if (m_separateur != KorvaneFunctions::DecimalSeparator) {
        m_valeurs.clear();
        m_separateur = KorvaneFunctions::DecimalSeparator;
    }
    const auto known = m_valeurs.constFind(pourcent);
    if (known != m_valeurs.cend()) return *known;
    const KorvaneFunctions::Single v = linePercent(pourcent);
    if (m_valeurs.size() < 100000) m_valeurs.insert(pourcent, v);
    return v;
}

void ImportFormules::Ajouter(QList<AllixFormule> lues) {
    // A file names the same raw materials in formula after formula: each code
    // is matched, and each raw material named, once for the whole file; the
    // codes found as they are written, for all the file at once.
    QStringList formulaCodes, mpCodes;
    QSet<QString> seen;
    for (const AllixFormule& a : lues) {
        formulaCodes << a.codeFormulation;
        for (const AllixComposant& c : a.composants)
            if (!seen.contains(c.code)) {
                seen.insert(c.code);
                mpCodes << c.code;
            }
    }
    formulaCodes.removeDuplicates();
    // The formulas' and raw materials' names with their identifiers, and each
    // formula's latest composition.
    QHash<qint32, QString> noms, names;
    QHash<qint32, qint32> compos;
    const QHash<QString, qint32> formulaIds =
        idsByCode(QStringLiteral("formule"), QStringLiteral("idformule"), QStringLiteral("codeformulation"), formulaCodes,
                  QStringLiteral("nomformule"), noms, kDerniereCompo, &compos);
    QHash<QString, qint32> matched =
        idsByCode(QStringLiteral("mp"), QStringLiteral("idmp"), QStringLiteral("codeformule"), mpCodes, QStringLiteral("nommp"), names);
    // A quantity's text, made once per value of the file.
    QHash<quint32, QString> texts;
    const auto textOf = [&texts](KorvaneFunctions::Single q) -> const QString& {
        const quint32 bits = std::bit_cast<quint32>(q);
        auto t = texts.find(bits);
        if (t == texts.end()) t = texts.insert(bits, TextePourcent(q));
        return *t;
    };
    formules.reserve(formules.size() + lues.size());
    for (AllixFormule& a : lues) {
        FormuleImport f;
        f.lignes.reserve(a.composants.size());
        f.code = a.code;
        f.nom = a.nom;
        f.dateHeure = a.dateHeure;
        const auto known = formulaIds.constFind(a.codeFormulation);
        f.idformule = known != formulaIds.cend()
                          ? *known
                          : KorvaneData::GetField(QStringLiteral("formule"), QStringLiteral("idformule"), QStringLiteral("codeformulation"),
                                                  a.codeFormulation, 0)
                                .toInt();
        f.corresp = QStringLiteral("?");
        for (const AllixComposant& c : a.composants) {
            auto m = matched.constFind(c.code);
            if (m == matched.cend()) m = matched.insert(c.code, MatchMP(c.code));
            const qint32 idmp = *m;
            LigneImport* same = nullptr;
            // Unmatched components are never merged, even with equal codes.
            for (LigneImport& l : f.lignes)
                if (idmp != 0 && l.idmp == idmp) {
                    same = &l;
                    break;
                }
            if (same) {
                const KorvaneFunctions::Single sum = valeur(same->pourcent) + c.quantite;
                same->pourcent = textOf(sum);
                same->cleValeur = sum;
                same->mpAllix += QStringLiteral(" ; ") + c.nom;
                continue;
            }
            LigneImport l;
            l.pourcent = textOf(c.quantite);
            l.cleValeur = c.quantite;
            if (idmp != 0 && !names.contains(idmp)) names.insert(idmp, KorvaneData::GetMPName(idmp));
            l.nommp = idmp == 0 ? QStringLiteral("?") : names.value(idmp);
            l.mpAllix = c.nom;
            l.idmp = idmp;
            l.icone = idmp == 0 ? StatutErreur : StatutOK;
            f.lignes << std::move(l);
        }
        // The next formula's lines take the place of these components: a
        // file's lines are new memory only once.
        a.composants = {};
        formules << std::move(f);
    }
    // The names and latest compositions of formulas found through the server's
    // collation alone; then the lines of every latest composition, in order
    // from the index on the composition.
    QList<qint32> unnamed;
    for (const FormuleImport& f : std::as_const(formules))
        if (f.idformule != 0 && !noms.contains(f.idformule)) unnamed << f.idformule;
    KorvaneData::ForEachIdSlice(unnamed,
                                QStringLiteral("SELECT idformule, nomformule, ") + kDerniereCompo +
                                    QStringLiteral(" FROM formule WHERE idformule IN (%IDS%);"),
                                {}, [&](const KorvaneData::RecordSet& rs) {
                                    noms.insert(rs.Field(0).toInt(), KorvaneFunctions::CStr(rs.Field(1)));
                                    compos.insert(rs.Field(0).toInt(), rs.Field(2).toInt());
                                });
    QHash<qint32, qint32> formuleDe;
    QList<qint32> ids;
    for (const FormuleImport& f : std::as_const(formules)) {
        const qint32 compo = compos.value(f.idformule);
        if (f.idformule != 0 && compo != 0 && !formuleDe.contains(compo)) {
            formuleDe.insert(compo, f.idformule);
            ids << compo;
        }
    }
    QHash<qint32, Composition> actuelles;
    // Read as the engine sends them, by position.
    Composition* lignes = nullptr;
    qint32 courante = 0;
    // MariaDB's driver reads a decimal through QString::toDouble, most of
    // what this reading cost: its text is read here, to the same double.
    const QString pourcent = KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::MySQL
                                 ? QStringLiteral("CAST(pourcentmp AS CHAR)")
                                 : QStringLiteral("pourcentmp");
    using KorvaneData::RawRow;
    KorvaneData::ForEachIdSliceRawRow(ids,
                                      QStringLiteral("SELECT idformulecompo, idmp, ") + pourcent +
                                          QStringLiteral(" FROM formule_mp WHERE idformulecompo IN (%IDS%) "
                                                         "ORDER BY idformulecompo, idformulemp;"),
                                      {}, [&](const RawRow& r) {
                                          const qint32 compo = wholeOf(r, 0);
                                          if (!lignes || compo != courante) {
                                              courante = compo;
                                              lignes = &actuelles[formuleDe.value(compo)];
                                          }
                                          lignes->append(std::pair{wholeOf(r, 1), KorvaneFunctions::CSng(r.number(2))});
                                      });
    for (FormuleImport& f : formules)
        if (f.idformule != 0) f.corresp = noms.value(f.idformule);
    m_actuelles = &actuelles;
    for (int i = 0; i < formules.size(); ++i) VerifFormule(i);
    m_actuelles = nullptr;
}

ImportFormules::Composition ImportFormules::compositionActuelle(qint32 idformule) const {
    if (m_actuelles) return m_actuelles->value(idformule);
    Composition lines;
    KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT idmp, pourcentmp FROM formule_mp WHERE idformulecompo = ? ORDER BY idformulemp;"),
                                        {KorvaneData::GetFormuleCompoID(idformule)});
    for (; !rs.Eof(); rs.MoveNext()) lines << std::pair{rs.Field("idmp").toInt(), KorvaneFunctions::CSng(rs.Field("pourcentmp").toDouble())};
    CloseRs(rs);
    return lines;
}

void ImportFormules::VerifFormule(int index) {
    FormuleImport& f = formules[index];
    if (f.idformule == 0) {
        f.statut = StatutErreur;
        f.infobulle = QStringLiteral("La formule n'a pas été trouvée dans le logiciel de traçabilité");
        f.total.clear();
        return;
    }
    KorvaneFunctions::Single total = 0;
    bool marquee = false;
    // Each line's value read once, for the total and the comparison.
    QVarLengthArray<KorvaneFunctions::Single, 32> valeurs;
    for (const LigneImport& l : std::as_const(f.lignes)) {
        valeurs.append(valeur(l.pourcent));
        total += valeurs.last();
        if (l.idmp == 0 && !marquee) {
            f.statut = StatutErreur;
            f.infobulle = QStringLiteral("Il manque au moins un composant de la formule dans le logiciel de traçabilité");
            marquee = true;
        }
    }
    if (!marquee) {
        // The current composition; a raw material listed twice keeps its first row.
        // A few lines a formula: a list searched in place, each row met once.
        struct Ligne {
            qint32 idmp;
            KorvaneFunctions::Single pourcent;
            bool vue = false;
        };
        QVarLengthArray<Ligne, 32> actuelle;
        for (const auto& [idmp, pourcent] : compositionActuelle(f.idformule))
            if (std::none_of(actuelle.cbegin(), actuelle.cend(), [idmp](const Ligne& a) { return a.idmp == idmp; }))
                actuelle.append(Ligne{idmp, pourcent});
        bool identique = true;
        qsizetype restantes = actuelle.size();
        for (qsizetype i = 0; i < f.lignes.size(); ++i) {
            const LigneImport& l = f.lignes.at(i);
            KorvaneFunctions::Single avant = 0;  // a raw material the composition lacks, or met already
            for (Ligne& a : actuelle)
                if (a.idmp == l.idmp && !a.vue) {
                    a.vue = true;
                    avant = a.pourcent;
                    --restantes;
                    break;
                }
            if (valeurs[i] != avant) identique = false;
        }
        if (identique && restantes == 0) {
            f.statut = StatutIdentique;
            f.infobulle = QStringLiteral("Les composants sont identique à la formule déjà présente en base.");
            for (LigneImport& l : f.lignes) l.icone = LigneIdentique;
            marquee = true;
        }
    }
    const double arrondi = TotalArrondi(total);
    f.total = KorvaneFunctions::CStr(arrondi);
    if (marquee) return;
    // A formula of no component would be a composition that makes nothing.
    if (f.lignes.isEmpty()) {
        f.statut = StatutErreur;
        f.infobulle = QStringLiteral("La formule n'a aucun composant dans le fichier");
        return;
    }
    if (arrondi != 100.0) {
        f.statut = StatutTotal;
        f.infobulle = QStringLiteral("Le total de la formule ne fait pas 100%.");
    } else {
        f.statut = StatutOK;
        f.infobulle = QStringLiteral("La formule peut être importée.");
    }
}

int ImportFormules::NombreCoches() const {
    int n = 0;
    for (const FormuleImport& f : formules) n += f.coche ? 1 : 0;
    return n;
}

ImportFormules::RefusImport ImportFormules::Refus() const {
    for (const FormuleImport& f : formules)
        if (f.coche && f.statut != StatutTotal && f.statut != StatutOK) return StatutRefuse;
    return NombreCoches() == 0 ? AucuneCochee : Accepte;
}

QList<qint32> ImportFormules::Importer(const QDateTime& now, const std::function<void(double)>& progress) {
    const int n = NombreCoches();
    for (const FormuleImport& f : std::as_const(formules))
        if (f.coche && f.lignes.isEmpty())
            throw KorvaneFunctions::Refusal(KorvaneFunctions::Err::InvalidCall,
                                            QStringLiteral("La formule %1 n'a aucun composant dans le fichier : aucune formule n'a été importée.")
                                                .arg(f.code));
    return KorvaneData::RetryOnConflict([&](int) {
        QList<qint32> ids;
        // One transaction: a reader never sees a new composition without all
        // its lines, and a raw material deleted meanwhile leaves nothing imported.
        KorvaneData::Transaction t;
        QList<qint32> mps;
        for (const FormuleImport& f : std::as_const(formules))
            if (f.coche)
                for (const LigneImport& l : f.lignes) mps << l.idmp;
        KorvaneData::HoldRawMaterialsOrRefuse(QStringLiteral("formule_mp"), mps, false);
        for (const FormuleImport& f : std::as_const(formules)) {
            if (!f.coche) continue;
            Execute(QStringLiteral("INSERT INTO formule_compo (idformule, dateheureformule) VALUES (?, ?);"),
                    {f.idformule, KorvaneData::DateToStr(now, 12)});
            const qint32 id = KorvaneData::GetLastInsertID();
            for (const LigneImport& l : f.lignes)
                Execute(QStringLiteral("INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (?, ?, ?);"),
                        {id, l.idmp, storedPercent(linePercent(l.pourcent))});
            ids << id;
            if (progress) progress(double(ids.size()) * 100.0 / n);
        }
        t.Commit();
        return ids;
    });
}

}  // namespace Formulas
