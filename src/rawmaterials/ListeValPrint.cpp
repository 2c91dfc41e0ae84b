/*
 * Prints the rows of a caller's query as a table of nutritional values. ImprimerListeVal creates
 * the print job, lets LayOutListeVal fill it, and ends the printing only if that function found
 * rows. The job has to be started before the letterhead and title variables are added, and these
 * are in place before the header text that refers to them is set. The query must return
 * diminutifval, nomval, catval, afficherval and enteteval, since those columns are read by name.
 */
#include "rawmaterials/ListeValPrint.h"

#include "rawmaterials/MPVersions.h"
#include "rawmaterials/RefTables.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace RawMaterials {

namespace {

// The letterhead of the site's print model: the header names the company.
void addLetterhead(ClsKorvanePrint& job) {
    // The option holds the name of a print model. When no modele_eti row has that name, no
    // variable is added and the list is laid out all the same.
    const QString model = KorvaneData::GetBaseOption(QStringLiteral("InfosImpressions"), QString());
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("SELECT * FROM modele_eti WHERE nommodele = ?"), {model});
    if (!rs.Eof()) {
        job.AddVariable(QStringLiteral("PREFIX"), KorvaneFunctions::CStr(rs.Field(QStringLiteral("prefixebl"))));
        for (int i = 1; i <= 4; ++i)
            job.AddVariable(QStringLiteral("ADDRESS%1").arg(i), KorvaneFunctions::CStr(rs.Field(QStringLiteral("adresse%1").arg(i))));
    }
    KorvaneData::CloseRs(rs);
}

}  // namespace

bool LayOutListeVal(ClsKorvanePrint& job, const QString& mode, const QString& title, const QString& sql) {
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql);
    // Tested before the job is started, so an empty result leaves the job untouched and the caller
    // has no printing to end.
    if (rs.Eof()) {
        KorvaneData::CloseRs(rs);
        return false;
    }
    // One reading of the clock serves the file name and the header, so both carry the same minute.
    const QDateTime now = KorvaneFunctions::SysClock().now();
    // The quoted h is literal and nn stands for the minutes: at five past two in the afternoon the
    // name ends in 14h05.
    job.SetOutputFileName(QStringLiteral("liste_val_") + KorvaneFunctions::Format(now, QStringLiteral("yyyy-mm-dd_hh\"h\"nn")));
    job.StartPrintingDirect(QStringLiteral("ListeVal"), mode, QString(), 1, 1, 5, 5);
    addLetterhead(job);
    job.AddVariable(QStringLiteral("TITRE"), title);
    job.SetHeader(QStringLiteral("#ADDRESS1 - #TITRE - ") + KorvaneFunctions::Format(now, QStringLiteral("dd/mm/yyyy hh\"h\"nn")),
                  job.GetFont(QStringLiteral("Arial|12|1")), true);
    job.NewPage();
    job.AddTable(QStringLiteral("Valeurs nutritionnelles"), 0, 0, job.GetFont(QStringLiteral("Arial|8")),
                 job.GetFont(QStringLiteral("Arial|8|1")), false);
    job.AddCol(QStringLiteral("Nom"), 30, 0, 0, false, false);
    job.AddCol(QStringLiteral("Texte"), 70, 0, 0, false, false);
    job.AddCol(QStringLiteral("Catégorie"), 35, 0, 0, false, false);
    job.AddCol(QStringLiteral("Afficher"), 17, 0, 2, false, false);
    job.AddCol(QStringLiteral("En-tête"), 45, 0, 0, false, false);
    job.StartTable();
    const QStringList categories = RawMaterials::FillValCategories();
    while (!rs.Eof()) {
        // The five cells follow the order of the AddCol calls above. catval is turned into its
        // name through the category list, and afficherval gives an X only when it reads "1"; other
        // values, NULL included, leave the cell blank.
        job.AddRow({KorvaneFunctions::CStr(rs.Field(QStringLiteral("diminutifval"))), KorvaneFunctions::CStr(rs.Field(QStringLiteral("nomval"))),
                    RawMaterials::NameAt(categories, rs.Field(QStringLiteral("catval"))),
                    KorvaneFunctions::CStr(rs.Field(QStringLiteral("afficherval"))) == QStringLiteral("1") ? QStringLiteral("X")
                                                                                                   : QString(),
                    KorvaneFunctions::CStr(rs.Field(QStringLiteral("enteteval")))});
        rs.MoveNext();
    }
    KorvaneData::CloseRs(rs);
    job.EndTable(false);
    return true;
}

void ImprimerListeVal(const QString& mode, const QString& title, const QString& sql) {
    Trap("AppPrint.ImprimerListeVal", Propagate, {mode, title, sql}, [&] {
        ClsKorvanePrint job;
        if (!LayOutListeVal(job, mode, title, sql)) {
            KorvaneFunctions::DoBeep();
            return;
        }
        job.EndPrinting(0, 0);
    });
}

}  // namespace RawMaterials
