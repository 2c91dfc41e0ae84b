#include "documents/PrintModels.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/TextUtils.h"
#include "data/DateTexts.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "print/ClsKorvanePrint.h"

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

namespace KorvaneAppPrint {

ImageModele SplitImageModele(const QString& value) {
    ImageModele image;
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 3) {
        image.fichier = value;
        return image;
    }
    image.fichier = parts.at(0);
    const QString left = KorvaneFunctions::Decimales(parts.at(1));
    const QString top = KorvaneFunctions::Decimales(parts.at(2));
    if (Compat::IsNumeric(left) && Compat::IsNumeric(top)) {
        image.gauche = Compat::CSng(left);
        image.haut = Compat::CSng(top);
    }
    return image;
}

qv::RecordSet OuvrirModele(const QString& nommodele) {
    return KorvaneData::OpenReq(QStringLiteral("SELECT * FROM modele_eti WHERE nommodele = ?;"), {nommodele});
}

void AjouterImageModele(ClsKorvanePrint& job, const QString& value) {
    if (value.isEmpty()) return;
    const ImageModele image = SplitImageModele(value);
    const QString file = QStringLiteral("Printer\\") + image.fichier;
    if (KorvaneFunctions::GetFilePath(file, false).isEmpty()) return;
    job.AddImage(file, image.gauche, image.haut, 0, 0);
}

void AjouterInfosModele(ClsKorvanePrint& job, QString& nommodele) {
    Trap("AppPrint.AjouterInfosModele", Propagate, {nommodele}, [&] {
        if (nommodele.isEmpty()) nommodele = KorvaneData::GetBaseOption(QStringLiteral("InfosImpressions"), QString());
        qv::RecordSet rs = OuvrirModele(nommodele);
        if (!rs.Eof()) {
            job.AddVariable(QStringLiteral("PREFIX"), KorvaneData::ValueText(rs.Field(QStringLiteral("prefixebl"))));
            for (int i = 1; i <= 4; ++i)
                job.AddVariable(QStringLiteral("ADDRESS%1").arg(i),
                                KorvaneData::ValueText(rs.Field(QStringLiteral("adresse%1").arg(i))));
        }
        KorvaneData::CloseRs(rs);
    });
}

}  // namespace KorvaneAppPrint
