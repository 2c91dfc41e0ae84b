#pragma once
// The regulatory feed label, as the windows that print it hand it over to
// the labels (which sit above the print models they read).
#include "base/Services.h"

#include <QDate>
#include <QString>

class ClsKorvanePrint;

namespace Documents {

// One page of a label series, in the order the label printer takes them.
struct EtiquetteArgs {
    QString mode;             // "P" print, "A" preview
    QString nommodele;        // modele_eti.nommodele
    qint16 nocopie = 1;       // this page, from 1
    qint16 nbcopies = 1;      // pages in the series
    qint32 typeeti = 0;       // 0 batch, 1 formula version, 2 raw material, 3 order line
    qint32 conditionnement = 0;  // 0 bulk, 1 big bag, 2 bag
    qint32 id = 0;
    QString nom;              // '' takes the name from the database
    QString nolot;
    qint32 poids = 0;         // kg
    qint32 idfabricant = 0;
    qint32 idcomplement = 0;
    qint32 idmodeemploi = 0;
    QDate dateperemption;
    bool eana4 = false;       // also the A4 code sheet
    QString dateversion;      // '' or "yyyymmdd"
};

class FeedLabelPrinting {
public:
    virtual ~FeedLabelPrinting() = default;
    // Adds one page to the series on the job: page 1 starts the document,
    // page nbcopies ends it. Failures are thrown to the caller.
    virtual void ImprimerEtiquette(ClsKorvanePrint& job, const EtiquetteArgs& args) = 0;
};

namespace services {
inline KorvaneFunctions::ServiceSlot<FeedLabelPrinting> feedLabel{"FeedLabelPrinting"};
}  // namespace services

}  // namespace Documents
