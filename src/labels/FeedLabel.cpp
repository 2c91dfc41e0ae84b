/*
 * Prints one page of a feed label on a print job that the caller shares between the pages of a
 * series. The entry points lead to page(), which resolves the version dates, reads the subject,
 * opens the model, sets the variables and hands the body to PlacerCorpsEtiquette. The subject and
 * the model are read before the job is touched, so a refused page adds nothing to it. Page 1 must
 * come first, since it starts the document, and page nbcopies last, since it ends it. The raw
 * material preview fills the arguments itself and runs as a series of one page.
 */
#include "labels/FeedLabel.h"

#include "labels/BarcodeTexts.h"
#include "labels/FeedLabelText.h"
#include "labels/FeedLabelValues.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Status.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "documents/PrintModels.h"
#include "manufacturing/Conformity.h"
#include "manufacturing/ManufacturingData.h"
#include "print/ClsKorvanePrint.h"

#include <optional>

using KorvaneFunctions::Single;
using KorvaneData::CloseRs;
using KorvaneData::OpenReq;
using KorvaneData::ValueText;
using KorvaneData::ValueWhole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace Labels {

namespace {

const QString kDocKey = QStringLiteral("Etiquette");
const QString kCodeSheet = QStringLiteral("Printer\\eana4.dat");
// A raw material's label cannot be printed without its components.
const QString kSansComposants = QStringLiteral(
    "Étiquette impossible : la matière première « %1 » n'a pas de composants. Saisissez-les dans Matières, cadre "
    "« Composants » (les composants : Références > Composants).");
// A label printed with an empty composition: its raw materials have no components.
const QString kCompositionVide = QStringLiteral(
    "La composition de l'étiquette est vide : ses matières premières n'ont pas de composants. Saisissez-les dans "
    "Matières, cadre « Composants » de chaque matière première (les composants : Références > Composants).");

// What the label keeps of its subject for the rest of the page.
struct Subject {
    QString nom;
    std::optional<LignesEtiquette> lignes;  // none for a raw material
    // Sum of the line quantities, the divisor that turns a line into its share; it stays 0 for a
    // raw material, which has no lines to weigh.
    Single total = 0;
    // Starts true because a raw material skips the line count. It decides later whether the values
    // of category 4 are printed.
    bool monoLigne = true;
    // Ends up inside an SQL IN list: IN (NULL) matches no row, so this start value selects no text
    // beyond the default ones.
    QString listeCDC = QStringLiteral("NULL");
    // A candidate code or ''; its check digit is tested later, in page.
    QString ean;
};

// The latest version date of the raw material at or before the date; '' when
// it has none, so that its current rows are read.
QString versionDate(const char* table, qint32 idmp, const QString& dateversion) {
    // The table name is joined into the SQL text, so it must stay a constant of the code; the date
    // and the identifier are bound. Descending order puts the wanted version first: with versions
    // of January and June, a date in March gives January's.
    return KorvaneData::GetStringValue(QStringLiteral("SELECT dateapplication FROM ") + QString::fromLatin1(table) +
                                           QStringLiteral(" WHERE dateapplication <= ? AND idmp = ? ORDER BY dateapplication DESC;"),
                                       QString(), {dateversion, idmp});
}

// A formula's code when it is stored whole, else the computed one.
QString formulaEan(const KorvaneData::RecordSet& formule, const Documents::EtiquetteArgs& a) {
    // Length alone decides here. A stored code of 13 characters is kept even if its check digit is
    // wrong; page then finds it invalid and leaves the barcode texts empty.
    const QString code = ValueText(formule.Field(QStringLiteral("codeean")));
    if (code.size() == 13) return code;
    return CalcEAN13(ValueWhole(formule.Field(QStringLiteral("idformule"))), a.conditionnement, a.poids);
}

// A batch or an order line of exactly one formula line takes that formula's code.
QString mixEan(const QString& sql, const Documents::EtiquetteArgs& a) {
    KorvaneData::RecordSet lignes = OpenReq(sql, {a.id});
    QString ean;
    // With two lines or more no single code stands for the mix, so the answer is '' and the label
    // carries no barcode. The line names a formula version, whose idformule leads to the formula;
    // 0 is the answer for a version that is not found.
    if (lignes.RecordCount() == 1) {
        const qint32 idformule = ValueWhole(KorvaneData::GetField(QStringLiteral("formule_compo"), QStringLiteral("idformule"),
                                                                  QStringLiteral("idformulecompo"),
                                                                  lignes.Field(QStringLiteral("idformulecompo")), QStringLiteral("0")));
        if (idformule != 0) {
            KorvaneData::RecordSet formule = OpenReq(QStringLiteral("SELECT * FROM formule WHERE idformule = ?;"), {idformule});
            if (!formule.Eof()) ean = formulaEan(formule, a);
            CloseRs(formule);
        }
    }
    CloseRs(lignes);
    return ean;
}

// Reads the subject and its lines; none when the label cannot be printed.
std::optional<Subject> readSubject(const Documents::EtiquetteArgs& a, const QString& dateCompo) {
    // Indexed by typeeti: the table of the lines, the key tying them to the subject and the column
    // of their quantity. The order must follow the cases of the switch below. Slot 2 is blank
    // because a raw material has no such lines, and it is never read.
    static const LignesEtiquette tables[] = {
        {QStringLiteral("fab_mp"), QStringLiteral("idfab"), QStringLiteral("quantitefabmp")},
        {QStringLiteral("formule_mp"), QStringLiteral("idformulecompo"), QStringLiteral("pourcentmp")},
        {},
        {QStringLiteral("commande_mp"), QStringLiteral("idproduit"), QStringLiteral("quantitecommandemp")},
    };
    KorvaneData::RecordSet record, lignes;
    switch (a.typeeti) {
    case 0:
        record = OpenReq(QStringLiteral("SELECT * FROM fab WHERE idfab = ?;"), {a.id});
        lignes = OpenReq(QStringLiteral("SELECT * FROM fab_mp WHERE idfab = ?;"), {a.id});
        break;
    case 1:
        record = OpenReq(QStringLiteral("SELECT * FROM formule_compo NATURAL JOIN formule WHERE idformulecompo = ?;"), {a.id});
        lignes = OpenReq(QStringLiteral("SELECT * FROM formule_mp WHERE idformulecompo = ?;"), {a.id});
        break;
    case 2:
        record = OpenReq(QStringLiteral("SELECT * FROM mp WHERE idmp = ?;"), {a.id});
        // With a version date the rows must carry exactly that date; without one the current rows
        // are taken. They serve here just to prove that components exist: CompositionMP reads them
        // again for the text.
        lignes = dateCompo.isEmpty()
                     ? OpenReq(QStringLiteral("SELECT * FROM mp_compo WHERE idmp = ?;"), {a.id})
                     : OpenReq(QStringLiteral("SELECT * FROM mp_compo_version WHERE idmp = ? AND dateapplication = ?;"),
                               {a.id, dateCompo});
        break;
    case 3:
        record = OpenReq(QStringLiteral("SELECT * FROM commande_produit WHERE idproduit = ?;"), {a.id});
        lignes = OpenReq(QStringLiteral("SELECT * FROM commande_mp WHERE idproduit = ?;"), {a.id});
        break;
    default: return std::nullopt;
    }
    // A subject without lines is refused like a missing one, since its composition and its shares
    // would have nothing to rest on. Both record sets are closed on this way out as well as on the
    // normal one.
    if (record.Eof() || lignes.Eof()) {
        CloseRs(record);
        CloseRs(lignes);
        return std::nullopt;
    }

    Subject s;
    s.nom = a.nom;
    switch (a.typeeti) {
    case 2: {
        const QString nommp = ValueText(record.Field(QStringLiteral("nommp")));
        if (s.nom.isEmpty()) s.nom = nommp;
        s.ean = ValueText(record.Field(QStringLiteral("codeean")));
        // A formula bearing the raw material's name completes it: its code is taken when the raw
        // material's own is not 13 characters long, and its cahiers des charges list is taken in
        // either case.
        KorvaneData::RecordSet formule = OpenReq(QStringLiteral("SELECT * FROM formule WHERE nomformule = ?;"), {nommp});
        if (!formule.Eof()) {
            if (s.ean.size() != 13) s.ean = ValueText(formule.Field(QStringLiteral("codeean")));
            s.listeCDC = Manufacturing::GetFormuleCDC(ValueWhole(formule.Field(QStringLiteral("idformule"))));
        }
        // When neither source gave 13 characters, a partial code is dropped rather than passed on.
        if (s.ean.size() != 13) s.ean.clear();
        CloseRs(formule);
        break;
    }
    case 1:
        if (s.nom.isEmpty()) s.nom = ValueText(record.Field(QStringLiteral("nomformule")));
        s.ean = formulaEan(record, a);
        s.listeCDC = Manufacturing::GetFormuleCDC(ValueWhole(record.Field(QStringLiteral("idformule"))));
        break;
    case 0:
        // A name given by the caller wins; the stored one is used just when it is empty. The same
        // holds for the other kinds of subject.
        if (s.nom.isEmpty())
            s.nom = KorvaneData::GetFabricationName(ValueText(record.Field(QStringLiteral("nomfab"))), a.id, true, false);
        s.listeCDC = Manufacturing::GetFabricationCDC(a.id);
        s.ean = mixEan(QStringLiteral("SELECT * FROM fab_formule WHERE idfab = ?;"), a);
        break;
    case 3:
        if (s.nom.isEmpty())
            s.nom = KorvaneData::GetProduitName(ValueText(record.Field(QStringLiteral("nomproduit"))), a.id, true, false);
        s.listeCDC = Manufacturing::GetProduitCDC(a.id);
        s.ean = mixEan(QStringLiteral("SELECT * FROM commande_formule WHERE idproduit = ?;"), a);
        break;
    default: break;
    }
    // The total must cover the same lines and the same quantity column that FeedLabelValues.cpp
    // weighs later. Lines of 600 and 400 give 1000, hence shares of 0.6 and 0.4; for a formula
    // version the quantities are the pourcentmp figures. Each step is cut to single precision, so
    // a change of type could shift the last digits of the printed values.
    if (a.typeeti != 2) {
        s.lignes = tables[a.typeeti];
        s.monoLigne = lignes.RecordCount() == 1;
        for (; !lignes.Eof(); lignes.MoveNext())
            s.total = Single(s.total + Single(lignes.Field(s.lignes->quantite).toDouble()));
    }
    CloseRs(record);
    CloseRs(lignes);
    return s;
}

QString packagingSuffix(qint32 conditionnement) {
    switch (conditionnement) {
    case 0: return QStringLiteral("vrac");
    case 1: return QStringLiteral("big");
    case 2: return QStringLiteral("sac");
    default: return {};  // no such column: the read fails
    }
}

void page(ClsKorvanePrint& job, const Documents::EtiquetteArgs& a) {
    QString dateCompo, dateVal;
    // Without a version date both texts stay empty, which makes the later queries read the current
    // tables. Components and values are versioned in separate tables, so the two dates found can
    // differ.
    if (!a.dateversion.isEmpty()) {
        dateCompo = versionDate("mp_compo_version", a.id, a.dateversion);
        dateVal = versionDate("mp_val_version", a.id, a.dateversion);
    }

    const std::optional<Subject> sujet = readSubject(a, dateCompo);
    if (!sujet) {
        // The beep covers any refusal. The message is kept for a raw material whose record is
        // found by its identifier: a missing one gives an empty name and no message.
        KorvaneFunctions::DoBeep();
        // A raw material there but without components (a new site's): say where to enter them.
        const QString nommp = a.typeeti == 2 ? ValueText(KorvaneData::GetField(QStringLiteral("mp"), QStringLiteral("nommp"),
                                                                                QStringLiteral("idmp"), a.id, QString()))
                                             : QString();
        if (!nommp.isEmpty()) KorvaneFunctions::StatusText(kSansComposants.arg(nommp), KorvaneFunctions::IconError2, 0);
        return;
    }
    const bool pourcentages = KorvaneData::GetBaseOption(QStringLiteral("PourcentageEtiquette"), QStringLiteral("0")) == QLatin1String("1");

    // Nothing has been sent to the job yet, so a model that is not found can still be refused by
    // leaving here.
    KorvaneData::RecordSet modele = Documents::OuvrirModele(a.nommodele);
    if (modele.Eof()) {
        CloseRs(modele);
        KorvaneFunctions::DoBeep();
        return;
    }
    // The suffix completes the column names of the model: packaging 2 reads "fichieretisac" and
    // "imageetisac". A new packaging therefore needs its columns in the model table as well as its
    // case in packagingSuffix.
    const QString fin = packagingSuffix(a.conditionnement);
    const QString gabarit = QStringLiteral("Printer\\") + ValueText(modele.Field(QStringLiteral("fichiereti") + fin));
    const QString image = ValueText(modele.Field(QStringLiteral("imageeti") + fin));

    // The document is opened once, by the first page, and the four address lines are set with it.
    // The model has to stay open until here because the addresses come from its record.
    if (a.nocopie == 1) {
        job.SetOutputFileName(QStringLiteral("etiquette_") + sujet->nom);
        job.StartPrinting(kDocKey, gabarit, a.mode, QString());
        for (int i = 1; i <= 4; ++i)
            job.AddVariable(QStringLiteral("ADDRESS%1").arg(i), ValueText(modele.Field(QStringLiteral("adresse%1").arg(i))));
    }
    CloseRs(modele);
    job.NewPage();
    Documents::AjouterImageModele(job, image);

    // Reads one column of the row with this identifier; '' is the default, so a label without
    // complement or directions gets an empty text.
    auto champ = [](const char* table, const char* colonne, const char* cle, qint32 id) {
        return ValueText(KorvaneData::GetField(QString::fromLatin1(table), QString::fromLatin1(colonne), QString::fromLatin1(cle), id,
                                               QString()));
    };
    // One check governs the three barcode texts and the code sheet. With an invalid code the
    // variables are still set, but empty.
    const bool codeValide = VerifEAN13(sujet->ean);
    const QString ean13 = codeValide ? CodeEAN13(sujet->ean) : QString();
    const QString ean128 = codeValide ? CodeGS128(sujet->ean, a.poids, a.dateperemption, a.nolot) : QString();
    const QString text128 = codeValide ? TexteGS128(sujet->ean, a.poids, a.dateperemption, a.nolot) : QString();
    // The variables are set before ParseText is called on the "Infos" section, so that they are
    // known when the template is read; one added for the template belongs above that call.
    job.AddVariable(QStringLiteral("NOMFORMULE"), sujet->nom);
    job.AddVariable(QStringLiteral("COMPLEMENT"), champ("complement", "textecomplement", "idcomplement", a.idcomplement));
    job.AddVariable(QStringLiteral("NOLOT"), a.nolot);
    job.AddVariable(QStringLiteral("POIDSNET"), Manufacturing::FormatQuantite(a.poids));
    job.AddVariable(QStringLiteral("NOFABRICANT"), champ("fabricant", "nofabricant", "idfabricant", a.idfabricant));
    job.AddVariable(QStringLiteral("DATEPEREMPTION"), KorvaneFunctions::Format(a.dateperemption, QStringLiteral("dd mmmm yyyy")));
    job.AddVariable(QStringLiteral("EAN13"), ean13);
    job.AddVariable(QStringLiteral("EAN128"), ean128);
    job.AddVariable(QStringLiteral("TEXT128"), text128);

    CorpsEtiquette corps;
    corps.modeEmploi = champ("modeemploi", "textemodeemploi", "idmodeemploi", a.idmodeemploi);
    // The leading "0" lets CLng read an empty text: '' becomes "0" and so type 0, unknown, while
    // "2" becomes "02" and still gives 2.
    corps.typeComplement = KorvaneFunctions::CLng(QStringLiteral("0") + champ("complement", "typecomplement", "idcomplement", a.idcomplement));
    // Bulk has a closing text of its own; big bags and bags share the other one.
    corps.texteFin = KorvaneData::GetBaseOption(a.conditionnement == 0 ? QStringLiteral("TexteFinEtiVrac") : QStringLiteral("TexteFinEtiSac"),
                                                QString());

    job.ParseText(gabarit, QStringLiteral("Infos"));
    // The frame drawn around the label comes from the "LineCoord" key of the same template, so
    // moving it needs no change here.
    const PrintCoords cadre =
        job.GetCoord(KorvaneFunctions::GetINIValue(gabarit, QStringLiteral("Infos"), QStringLiteral("LineCoord"), QString()));
    job.AddRect(cadre.x, cadre.y, cadre.width, cadre.height, 1, 1);

    // The presence of lines separates the two ways of calculating. A mix is averaged over its
    // lines with the total read earlier; a raw material's figures are taken as stored, with one
    // date for its components and another for its values.
    if (sujet->lignes) {
        corps.composition = CompositionMelange(*sujet->lignes, a.id, sujet->total, pourcentages);
        corps.valeurs = ValeursMelange(*sujet->lignes, a.id, sujet->total);
    } else {
        corps.composition = CompositionMP(a.id, dateCompo, pourcentages);
        corps.valeurs = ValeursMP(a.id, dateVal);
    }
    corps.monoLigne = sujet->monoLigne;
    corps.idfabricant = a.idfabricant;
    corps.listeCDC = sujet->listeCDC;
    PlacerCorpsEtiquette(job, gabarit, corps);

    // The last page closes the document, so a series must reach nbcopies. The composition looked
    // at is that of this page.
    if (a.nocopie == a.nbcopies) {
        job.EndPrinting(0, 0);
        // Said once the label is out (the preview's own status would hide it).
        if (corps.composition.isEmpty()) KorvaneFunctions::StatusText(kCompositionVide, KorvaneFunctions::IconError2, 0);
    }

    // The code sheet is a separate job, started, filled and ended here, so the label's job is not
    // involved. The variables are set again because it is a new print object. The test looks at
    // eana4 and the code, not at the page number.
    if (codeValide && a.eana4) {
        ClsKorvanePrint feuille;
        feuille.StartPrinting(kDocKey, kCodeSheet, a.mode, QString());
        feuille.NewPage();
        feuille.AddVariable(QStringLiteral("EAN13"), ean13);
        feuille.AddVariable(QStringLiteral("EAN128"), ean128);
        feuille.AddVariable(QStringLiteral("TEXT128"), text128);
        feuille.ParseText(kCodeSheet, QStringLiteral("Infos"));
        feuille.EndPrinting(0, 0);
    }
}

}  // namespace

void ImprimerEtiquette(ClsKorvanePrint& job, const Documents::EtiquetteArgs& a) {
    // Propagate sends a failure on to the caller. The values listed travel with the routine's
    // name, so an argument worth having in an error report must be added to the list.
    Trap("AppPrint.ImprimerEtiquette", Propagate,
         {a.mode, a.nommodele, a.nocopie, a.nbcopies, a.typeeti, a.conditionnement, a.id, a.nom, a.nolot, a.poids, a.idfabricant,
          a.idcomplement, a.idmodeemploi, a.dateperemption},
         [&] { page(job, a); });
}

void ImprimerEtiquetteMP(qint32 idmp, const QString& dateapplication) {
    Trap("AppPrint.ImprimerEtiquetteMP", Propagate, {idmp, dateapplication}, [&] {
        KorvaneData::RecordSet mp = OpenReq(QStringLiteral("SELECT * FROM mp WHERE idmp = ?;"), {idmp});
        if (mp.Eof()) {
            CloseRs(mp);
            KorvaneFunctions::DoBeep();
            return;
        }
        Documents::EtiquetteArgs a;
        a.mode = QStringLiteral("A");
        a.nommodele = KorvaneData::GetBaseOption(QStringLiteral("InfosImpressions"), QString());
        // First page and last page at once, so a single call both starts and ends the document.
        a.nocopie = 1;
        a.nbcopies = 1;
        a.typeeti = 2;
        // Packaging 0 selects the bulk template and the bulk closing text.
        a.conditionnement = 0;
        a.id = idmp;
        a.nom = ValueText(mp.Field(QStringLiteral("nommp")));
        // A raw material has no batch here, so its identifier stands in: 42 gives "MP42".
        a.nolot = QStringLiteral("MP") + QString::number(idmp);
        // A weight of 0 keeps the "(3100)" part out of the GS1 text.
        a.poids = 0;
        a.idfabricant = ValueWhole(mp.Field(QStringLiteral("idfabricant")));
        a.idcomplement = ValueWhole(mp.Field(QStringLiteral("idcomplement")));
        a.idmodeemploi = ValueWhole(mp.Field(QStringLiteral("idmodeemploi")));
        // The preview has no expiry date of its own; today's fills the field.
        a.dateperemption = KorvaneFunctions::SysClock().today();
        a.eana4 = false;
        // This date makes page look for the versions in force instead of the current rows.
        a.dateversion = dateapplication;
        // All the fields needed have been copied into the arguments, so the record can be closed
        // before printing starts.
        CloseRs(mp);
        ClsKorvanePrint job;
        ImprimerEtiquette(job, a);
    });
}

void FeedLabels::ImprimerEtiquette(ClsKorvanePrint& job, const Documents::EtiquetteArgs& args) {
    Labels::ImprimerEtiquette(job, args);
}

bool FeedLabels::ImprimerEtiquetteMP(qint32 idmp, const QString& dateapplication) {
    Labels::ImprimerEtiquetteMP(idmp, dateapplication);
    // True also comes back when the raw material was gone and there was just a beep; a failure
    // leaves by propagation instead.
    return true;
}

}  // namespace Labels
