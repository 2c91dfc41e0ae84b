/*
 * Turns the bytes of the accounting programs' text files into checked records. Each reader sets up
 * an IncomingFile with a file name and a line-end rule, then gets the lines through a callback,
 * cuts them at the separator and passes the values back through the IncomingFile, so that a
 * refusal can name the line. The asclient file takes two steps: CopieAsclient rewrites it with
 * uniform line ends, and LireFicheClient later searches that copy for one client. DateSolde and
 * DescTel are kept apart because the imports need them too.
 */
#include "exchanges/ExchangeFiles.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/TextUtils.h"
#include "data/IncomingFile.h"

#include <QStringEncoder>
#include <cmath>
#include <map>
#include <tuple>

namespace Exchanges {

namespace {

// Grouping and order as the database compares names: case and accents aside.
QString foldKey(const QString& s) { return KorvaneFunctions::CleanAccents(s.toLower()); }

// Everything else keeps its default; the two asclient functions then raise longestLine on the
// result.
KorvaneData::IncomingFormat formatOf(const QString& file, KorvaneData::LineEnds ends) {
    KorvaneData::IncomingFormat f;
    f.file = file;
    f.ends = ends;
    return f;
}

// The views point into the line and last no longer than its bytes. "a;;b" gives "a", "" and "b",
// an empty line gives one empty field, and quotes have no special meaning.
QList<QByteArrayView> cut(QByteArrayView line, char separator) {
    QList<QByteArrayView> out;
    qsizetype from = 0;
    // Going one step past the end closes the last field like the others. The size test must stay
    // first, since at(i) is out of range on that step.
    for (qsizetype i = 0; i <= line.size(); ++i)
        if (i == line.size() || line.at(i) == separator) {
            out << line.sliced(from, i - from);
            from = i + 1;
        }
    return out;
}

// Being noreturn, it lets the callers index the fields straight after their size check.
[[noreturn]] void tooFewFields(const KorvaneData::IncomingFile& reader, int needed, const char* separator) {
    reader.Refuse(QStringLiteral("il manque des champs : une ligne en a au moins %1, séparés par « %2 »").arg(needed).arg(QLatin1String(separator)));
}

}  // namespace

QList<SoldeCeres> LireAssolce(const QByteArray& bytes) {
    KorvaneData::IncomingFile reader(formatOf(QStringLiteral("assolce.csv"), KorvaneData::LineEnds::CrOrLf));
    QList<SoldeCeres> out;
    reader.ForEachLine(bytes, [&](QByteArrayView record) {
        // A record of spaces alone counts as empty too, instead of being refused for its missing
        // fields.
        if (record.trimmed().isEmpty()) return;
        const QList<QByteArrayView> f = cut(record, ';');
        if (f.size() < 4) tooFewFields(reader, 4, ";");
        SoldeCeres s;
        s.ligne = int(reader.Line());
        s.noclient = reader.Field(reader.Text(f[0]).trimmed(), QStringLiteral("N° client (champ 1)"), "client", "noclient");
        s.codearticle = reader.Field(reader.Text(f[1]).trimmed(), QStringLiteral("Article (champ 2)"), "echange_compo", "codearticle");
        // The factor 1000 turns tonnes into kilograms: "12,5" gives 12500.
        const double kg = reader.Number(reader.Text(f[2]), QStringLiteral("Solde en tonnes (champ 3)"), "echange_client", "quantiteechange", 1000);
        s.solde = KorvaneFunctions::CLng(kg);
        // Kept as text because the Ceres import reads the date only when a balance needs a new
        // account; a bad date on an existing account does not stop it.
        s.dateText = reader.Text(f[3]).left(10);
        out.append(s);
    });
    return out;
}

// The forms are tried in order and the day comes before the month: "03/04/2024" is 3 April.
// "2024-07-01" fails the first two forms and fits the third. The range of the year is left to the
// caller.
std::optional<QDate> DateSolde(const QString& text) {
    const QString t = text.trimmed();
    for (const char* form : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd-MM-yyyy", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(form));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

QList<SoldeProjection> LireStkafacon(const QByteArray& bytes) {
    KorvaneData::IncomingFile reader(formatOf(QStringLiteral("STKAFACON.TXT"), KorvaneData::LineEnds::Cr));
    // Key folded → the sum, with the key as first written.
    std::map<std::tuple<QString, QString, QString>, SoldeProjection> sums;
    reader.ForEachLine(bytes, [&](QByteArrayView line) {
        if (reader.Line() == 1 || line.isEmpty()) return;  // the header
        const QList<QByteArrayView> f = cut(line, '\t');
        if (f.size() < 7) tooFewFields(reader, 7, "tabulation");
        // The widths of the accounting program's columns.
        const QString millesime = reader.Text(f[0]).trimmed().left(4);
        // The text was cut to four characters before this check, so "2023/24" counts as 2023,
        // while "23" is refused.
        bool year = millesime.size() == 4;
        for (QChar c : millesime) year = year && c.isDigit();
        if (!year || millesime.toInt() < KorvaneData::FirstStoredYear || millesime.toInt() > KorvaneData::LastStoredYear)
            reader.RefuseValue(QStringLiteral("Millésime (champ 1)"),
                               QStringLiteral("une année de quatre chiffres, de %1 à %2").arg(KorvaneData::FirstStoredYear).arg(KorvaneData::LastStoredYear),
                               reader.Text(f[0]));
        // The cut comes before the key is built, so two longer numbers with the same first 20
        // characters are summed together.
        const QString noclient = reader.Text(f[1]).trimmed().left(20);
        const QString cereale = reader.Text(f[4]).trimmed().left(20);
        const qint32 kg = KorvaneFunctions::CLng(
            reader.Number(reader.Text(f[6]), QStringLiteral("Solde en tonnes (champ 7)"), "echange_client", "quantiteechange", 1000));
        // A new entry starts at 0 and each line, the first included, is added below. Spellings
        // that differ in case or accents share one entry, which keeps the first spelling met.
        SoldeProjection& s = sums.try_emplace({foldKey(noclient), foldKey(cereale), foldKey(millesime)},
                                              SoldeProjection{noclient, cereale, millesime, 0})
                                 .first->second;
        // Added in 64 bits so that the overflow can be seen: 1,500,000,000 twice makes
        // 3,000,000,000, above the 2,147,483,647 a qint32 holds.
        const qint64 total = qint64(s.solde) + kg;
        if (total > INT32_MAX || total < INT32_MIN)
            reader.Refuse(QStringLiteral("la somme des soldes du client %1 en %2 pour %3 dépasse ce qu'un compte peut tenir").arg(noclient, cereale, millesime));
        s.solde = qint32(total);
    });
    QList<SoldeProjection> out;
    for (const auto& [key, s] : sums) out.append(s);
    return out;
}

// Each record is decoded and encoded again, then closed with CR LF. LireFicheClient counts on
// that: it reads the copy by the Cr rule and leaves needsLineEnd at its default.
QByteArray CopieAsclient(const QByteArray& bytes) {
    KorvaneData::IncomingFormat format = formatOf(QStringLiteral("asclient.csv"), KorvaneData::LineEnds::CrOrLf);
    format.needsLineEnd = false;
    format.longestLine = 16 * 1024 * 1024;
    KorvaneData::IncomingFile reader(format);
    QByteArray out;
    QStringEncoder encoder("windows-1252");
    reader.ForEachLine(bytes, [&](QByteArrayView record) {
        if (!record.isEmpty()) out += encoder.encode(reader.Text(record)) + QByteArrayLiteral("\r\n");
    });
    return out;
}

// Only the description is trimmed: "Bureau " with "Fixe 1" gives "Bureau (Fixe 1)". Both empty
// give an empty text.
QString DescTel(const QString& description, const QString& label) {
    const QString desc = description.trimmed();
    if (label.isEmpty()) return desc;
    if (desc.isEmpty()) return label;
    return desc + QStringLiteral(" (") + label + QLatin1Char(')');
}

std::optional<FicheClientCeres> LireFicheClient(const QByteArray& local, const QString& noclient) {
    KorvaneData::IncomingFormat format = formatOf(QStringLiteral("asclient.csv"), KorvaneData::LineEnds::Cr);
    format.longestLine = 16 * 1024 * 1024;
    KorvaneData::IncomingFile reader(format);
    std::optional<FicheClientCeres> found;
    // Thrown to leave ForEachLine at the first match, as the callback returns nothing that could
    // stop the loop.
    struct Found {};
    try {
        reader.ForEachLine(local, [&](QByteArrayView line) {
            // The comparison is exact, and a noclient longer than seven characters matches no
            // line.
            if (reader.Text(line).mid(3, 7) != noclient) return;
            QStringList f;
            for (QByteArrayView b : cut(line, ';')) f << reader.Text(b);
            // 81 is the highest field read: the description of the phone in field 80.
            if (f.size() < 81) tooFewFields(reader, 81, ";");
            // Takes the file's field numbers, which start at 1, while f starts at 0.
            auto field = [&](int number) { return f[number - 1].trimmed(); };
            auto joined = [&](int a, int b) {
                return field(b).isEmpty() ? field(a) : field(a) + QStringLiteral("\r\n") + field(b);
            };
            auto checked = [&](const QString& value, const char* label, const char* column) {
                return reader.Field(value, QString::fromUtf8(label), "client", column);
            };
            const QString commercial = field(65);
            const std::optional<double> n = KorvaneData::NumberText(commercial);
            // "12.5", "0" and an empty field are refused. The upper limit makes the later cast to
            // qint32 exact.
            if (!n || *n != std::floor(*n) || *n < 1 || *n > INT32_MAX)
                reader.RefuseValue(QStringLiteral("N° de commercial (champ 65)"), QStringLiteral("un nombre entier de 1 à 2 147 483 647"), commercial);
            FicheClientCeres c;
            c.noclient = checked(f[1], "N° client (champ 2)", "noclient");
            c.nomclient = checked(field(4) + QLatin1Char(' ') + field(5), "Nom (champs 4 et 5)", "nomclient");
            c.adresse = checked(joined(6, 7), "Adresse (champs 6 et 7)", "adresse");
            c.codepostal = checked(field(8), "Code postal (champ 8)", "codepostal");
            c.commune = checked(field(9), "Commune (champ 9)", "commune");
            c.commentaire = checked(joined(28, 29), "Commentaire (champs 28 et 29)", "commentaire");
            c.idcommercial = qint32(*n);
            const std::pair<int, const char*> tels[] = {{69, "Fixe 1"},     {71, "Fixe 2"},     {74, "Portable 1"},
                                                        {76, "Portable 2"}, {78, "Portable 3"}, {80, "Portable 4"}};
            // Each number is followed by its description: for 69, f[68] is the number and f[69],
            // field 70, its description.
            for (const auto& [number, label] : tels) c.tels.append({f[number - 1], f[number], QString::fromUtf8(label), number});
            c.tels.append({f[65], QStringLiteral("Fax"), QString(), 66});
            // Checks the very texts ImportTel will write, the trimmed number and the DescTel
            // result, so a phone that is too long is refused before the client is inserted.
            for (const FicheClientCeres::Tel& t : std::as_const(c.tels)) {
                reader.Field(t.numero.trimmed(), QStringLiteral("Téléphone (champ %1)").arg(t.champ), "client_tel", "numerotel");
                reader.Field(DescTel(t.description, t.libelle), QStringLiteral("Description du téléphone (champ %1)").arg(t.champ + 1),
                             "client_tel", "desctel");
            }
            found = std::move(c);
            throw Found{};
        });
    } catch (const Found&) {
    }
    return found;
}

}  // namespace Exchanges
