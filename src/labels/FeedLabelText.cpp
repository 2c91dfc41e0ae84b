/*
 * Composes the statements of a feed label and lays its text out from top to bottom.
 * PlacerCorpsEtiquette first reduces the values to key figures with Chiffres, then has
 * ComposerMentions build the statements from them and from the database, and finally places the
 * blocks through a Column. The Column holds the running position: each block moves it down by the
 * height that was printed, so the order of the calls is the order on paper. Parts in two columns
 * work on their own pair of positions, opened by beginTwoColumns and merged again by
 * endTwoColumns.
 */
#include "labels/FeedLabelText.h"

#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"

#include <QFont>

#include <algorithm>

using KorvaneFunctions::Single;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;

namespace Labels {

namespace {

using KorvaneFunctions::CrLf;

// Printed for complement type 2 whatever the copper content.
const QString kCuivreOvins = QStringLiteral(
    "Une teneur supérieure à 10 mg de cuivre par kg de la ration journalière totale peut être gravement préjudiciable "
    "pour la santé de certaines races ovines. Respecter le mode d\u2019emploi.");
// Printed when the copper total is under 20, for complement types other than 2 and 3.
const QString kCuivreBovins = QStringLiteral(
    "Une teneur en cuivre inférieure à 20 mg par kg de la ration journalière totale peut causer des carences en cuivre "
    "chez les bovins pacagés dans les prés dont la teneur en molybdène ou en soufre est élevée. Respecter le mode "
    "d\u2019emploi.");

// Adds a statement to the text of its category (10 directions, 11 mentions,
// 12 recommendations); other categories add nothing.
void addByCategory(MentionsEtiquette& m, qint32 catval, const QString& texte) {
    switch (catval) {
    case 10: m.modeEmploi += CrLf + texte; break;
    case 11: m.mentions += CrLf + texte; break;
    case 12: m.recommandations += CrLf + texte; break;
    default: break;
    }
}

// The cahiers des charges list rebuilt from whole numbers only: it reaches SQL text.
QString integerList(const QString& liste) {
    // One part that is no whole number rejects the entire list, not just that part: "3, 7" gives
    // "3,7", while "3,x" and "NULL" both give "NULL". The result can therefore hold nothing but
    // numbers and commas, or NULL, which the IN list accepts.
    QStringList ids;
    for (const QString& part : liste.split(QLatin1Char(','))) {
        bool ok = false;
        const qint32 id = part.trimmed().toInt(&ok);
        if (!ok) return QStringLiteral("NULL");
        ids << QString::number(id);
    }
    return ids.join(QLatin1Char(','));
}

QString oneDecimal(Single x) { return KorvaneFunctions::CStr(KorvaneFunctions::RoundSingle(double(x), 1)); }

// The column of blocks: each AddText returns the height it took.
class Column {
public:
    // Takes the two fonts, the top left corner and the width from the template; the height in
    // "Coord" is not used, as the text runs as far down as it needs.
    Column(ClsKorvanePrint& job, const QString& modele) : m_job(job) {
        auto ini = [&](const char* key) {
            return KorvaneFunctions::GetINIValue(modele, QStringLiteral("Composants"), QString::fromLatin1(key), QString());
        };
        m_font = job.GetFont(ini("Font"));
        m_headerFont = job.GetFont(ini("HeaderFont"));
        const PrintCoords c = job.GetCoord(ini("Coord"));
        x = c.x;
        y = c.y;
        w = c.width;
    }

    // Long texts take more height, so the next block starts from the height AddText returned and
    // not from a fixed step.
    void title(const QString& texte) { y = Single(y + place(texte, m_headerFont, x, y, w)); }
    void bodyText(const QString& texte) { y = Single(y + place(texte, m_font, x, y, w)); }

    // Two-column parts: a line goes to the shorter column, the left one on a tie.
    void beginTwoColumns() { yG = yD = y; }
    // From 50 and 50 a line goes left; if it took 4, the left stands at 54 and the next line goes
    // right. Several short lines may follow on one side beside a long one.
    void freeLine(const QString& texte) {
        if (yG <= yD)
            yG = Single(yG + place(texte, m_font, x, yG, half()));
        else
            yD = Single(yD + place(texte, m_font, Single(x + half()), yD, half()));
    }
    // A group's title and lines, one under the other in the chosen column, 2 mm in.
    void group(bool droite, const QString& titreGroupe, const QStringList& lignes) {
        // A reference, so that the title and the lines push down the chosen column itself and the
        // other one stays where it is.
        Single& top = droite ? yD : yG;
        const Single gauche = Single((droite ? Single(x + half()) : x) + 2);
        top = Single(top + place(titreGroupe, m_headerFont, gauche, top, half()));
        for (const QString& l : lignes) top = Single(top + place(l, m_font, gauche, top, half()));
    }
    // What follows starts under the longer column, so that it overlaps neither.
    void endTwoColumns() { y = std::max(yG, yD); }

    // Public because the layout adds gaps to y and levels yD itself. yG and yD mean something only
    // after beginTwoColumns.
    Single x = 0, y = 0, w = 0, yG = 0, yD = 0;

private:
    Single half() const { return Single(w / 2); }
    Single place(const QString& texte, const QFont& font, Single left, Single top, Single width) {
        return m_job.AddText(texte, font, left, top, width, 0, 0, true, 0);
    }

    ClsKorvanePrint& m_job;
    QFont m_font, m_headerFont;
};

QStringList categoryLines(const QList<ValeurEtiquette>& valeurs, qint32 catval) {
    QStringList lignes;
    // The test is on the printed text, not the number: 0.004 would print as "0" and is left out.
    // Chiffres counts with the same test, and the two must stay alike or a group title could stand
    // without lines.
    for (const ValeurEtiquette& v : valeurs)
        if (v.catval == catval && FormatValeur(v.quantiteval) != QLatin1String("0")) lignes << LigneValeur(v);
    return lignes;
}

}  // namespace

// The order of the steps is the order of the sentences on the label. The additions start with a CR
// LF, which the layout cuts off where a text opens its block.
MentionsEtiquette ComposerMentions(const CorpsEtiquette& corps, const ChiffresEtiquette& chiffres) {
    MentionsEtiquette m;
    m.modeEmploi = corps.modeEmploi;
    for (const ValeurEtiquette& v : corps.valeurs) addByCategory(m, v.catval, v.nomval);

    // No value declares OGM, so the stored "Sans OGM" statement is added under its own category.
    // As in labelValueOf, a row that is hidden or has no category counts as 0, for which
    // addByCategory adds nothing.
    if (!chiffres.ogm) {
        KorvaneData::RecordSet rs = OpenReq(QStringLiteral("SELECT * FROM val WHERE diminutifval = ?;"), {QStringLiteral("Sans OGM")});
        if (!rs.Eof()) {
            const QString cat = ValueText(rs.Field(QStringLiteral("catval")));
            const qint32 catval = ValueText(rs.Field(QStringLiteral("afficherval"))) == QLatin1String("0") || cat.trimmed().isEmpty()
                                      ? 0
                                      : qint32(KorvaneFunctions::Val(cat));
            addByCategory(m, catval, ValueText(rs.Field(QStringLiteral("nomval"))));
        }
        CloseRs(rs);
    }

    // Both figures must be above 0, which also rules out a division by zero. The arithmetic takes
    // nnp in tenths of a percent and mat in percent: 20 and 40 give 20 / 10 = 2 % and 20 / 40 * 10
    // = 5 % of the protein.
    if (chiffres.nnp > 0 && chiffres.mat > 0)
        m.azote = CrLf + QStringLiteral("Azote non protéique : ") + oneDecimal(Single(chiffres.nnp / 10)) + QStringLiteral(" % soit ") +
                  oneDecimal(Single(Single(chiffres.nnp / chiffres.mat) * 10)) +
                  QStringLiteral(" % de la protéine brute totale.");

    // A value may bring a special mention whatever its category, with its figure put in place of
    // "%val%"; one that prints as "0" brings none.
    for (const ValeurEtiquette& v : corps.valeurs) {
        const QString s = FormatValeur(v.quantiteval);
        if (!v.enteteval.isEmpty() && s != QLatin1String("0"))
            m.mentions += CrLf + QString(v.enteteval).replace(QStringLiteral("%val%"), s);
    }

    // Type 2 gets the sheep text and type 3, a raw material, gets neither. The rest, unknown type
    // 0 included, get the cattle text under 20: a copper total of 12 prints it, 20 does not.
    if (corps.typeComplement == 2)
        m.mentions += CrLf + kCuivreOvins;
    else if (corps.typeComplement != 3 && chiffres.cuivre < 20)
        m.mentions += CrLf + kCuivreBovins;

    KorvaneData::RecordSet fabricant = OpenReq(QStringLiteral("SELECT * FROM fabricant WHERE idfabricant = ?;"), {corps.idfabricant});
    if (!fabricant.Eof()) {
        const QString no = ValueText(fabricant.Field(QStringLiteral("nofabricant")));
        // Type "1" prints an approval number, any other type a registration number. Without a
        // manufacturer the line is left out.
        m.mentions += CrLf + (ValueText(fabricant.Field(QStringLiteral("typefabricant"))) == QLatin1String("1")
                                   ? QStringLiteral("Numéro d'agrément : ")
                                   : QStringLiteral("Numéro d'enregistrement : ")) +
                      no;
    }
    CloseRs(fabricant);

    // The list is joined into the SQL text, hence its passage through integerList. With "NULL" the
    // IN part matches nothing and just the default texts are read.
    const QString liste = corps.listeCDC.isEmpty() ? QStringLiteral("NULL") : integerList(corps.listeCDC);
    KorvaneData::RecordSet cdc = OpenReq(QStringLiteral("SELECT textecdc FROM cdc WHERE defautcdc = '1' OR idcdc IN (") + liste +
                                QStringLiteral(") ORDER BY idcdc;"));
    for (; !cdc.Eof(); cdc.MoveNext()) {
        const QString texte = ValueText(cdc.Field(QStringLiteral("textecdc")));
        if (!texte.isEmpty()) m.mentions += CrLf + texte;
    }
    CloseRs(cdc);
    return m;
}

void PlacerCorpsEtiquette(ClsKorvanePrint& job, const QString& modele, const CorpsEtiquette& corps) {
    const ChiffresEtiquette chiffres = Chiffres(corps.valeurs);
    const MentionsEtiquette m = ComposerMentions(corps, chiffres);
    Column col(job, modele);

    // The opening block has no title: the nitrogen sentence, then the values of category 1 above
    // 0.
    QString ouverture = m.azote;
    for (const ValeurEtiquette& v : corps.valeurs)
        if (v.catval == 1 && v.quantiteval > 0) ouverture += CrLf + LigneValeur(v);
    col.bodyText(ouverture);

    if (!m.modeEmploi.isEmpty()) {
        col.title(CrLf + QStringLiteral("Mode d'emploi :"));
        // Nothing is cut from this text, because it can begin with the directions' own words
        // instead of a CR LF.
        col.bodyText(m.modeEmploi);
    }
    if (!m.recommandations.isEmpty()) {
        col.y = Single(col.y + 2);
        col.title(QStringLiteral("Recommandations :"));
        // mid(2) drops the CR LF that opens the text; without it a blank line would stand under
        // the title.
        col.bodyText(m.recommandations.mid(2));
    }

    col.y = Single(col.y + 2);
    col.title(QStringLiteral("Composition :"));
    col.bodyText(corps.composition);

    if (chiffres.additifs) {
        col.y = Single(col.y + 2);
        col.title(QStringLiteral("Additifs :"));
        col.beginTwoColumns();
        for (const QString& l : categoryLines(corps.valeurs, 3)) col.freeLine(l);
        // Keeps the right-hand groups from starting above the end of the left column: 60 on the
        // left and 55 on the right become 60 and 60. A right column that is already lower stays as
        // it is.
        if (col.yG > col.yD) col.yD = col.yG;
        struct Groupe {
            qint32 count, catval;
            bool droite;
            const char* title;
        };
        // The side of these groups is fixed, and within a side they follow the order of this list.
        // A count of 0 leaves out the title along with the lines.
        for (const Groupe& g : {Groupe{chiffres.vitamines, 5, false, "vitamines :"},
                                Groupe{chiffres.liants, 9, false, "liants et antiagglomérants :"},
                                Groupe{chiffres.oligo, 6, true, "oligo-éléments :"},
                                Groupe{chiffres.uree, 7, true, "urée et dérivés :"},
                                Groupe{chiffres.aromatiques, 13, true, "substances aromatiques :"}})
            if (g.count > 0) col.group(g.droite, QString::fromUtf8(g.title), categoryLines(corps.valeurs, g.catval));
        // Preservatives go to whichever column is shorter by then.
        if (chiffres.conservateurs > 0)
            col.group(col.yG > col.yD, QStringLiteral("conservateurs :"), categoryLines(corps.valeurs, 8));
        col.endTwoColumns();
    }
    col.y = Single(col.y + 2);

    col.title(QStringLiteral("Constituants analytiques :"));
    col.beginTwoColumns();
    // Category 4 is shown just for a raw material or a subject of one line; category 2 is shown
    // for any subject. Values that print as "0" are skipped in both.
    for (const ValeurEtiquette& v : corps.valeurs)
        if ((v.catval == 2 || (v.catval == 4 && corps.monoLigne)) && FormatValeur(v.quantiteval) != QLatin1String("0"))
            col.freeLine(LigneValeur(v));
    col.endTwoColumns();

    if (!m.mentions.isEmpty()) {
        col.y = Single(col.y + 2);
        col.title(QStringLiteral("Mentions spéciales :"));
        col.bodyText(m.mentions.mid(2));
    }
    col.bodyText(CrLf + corps.texteFin);
}

}  // namespace Labels
