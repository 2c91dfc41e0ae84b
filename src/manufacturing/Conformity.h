#pragma once
// How manufactured feed is judged: the weighings of a batch against the
// tolerance bands (fab.conforme), the cahiers des charges that an order line,
// a batch or a formula meets, and the comparisons that decide whether order
// lines can share a batch.
//
// Conformity codes: 0 not determined (no line, or a line not weighed yet and
// no weighed line outside its band), 1 every line weighed and within, 2 a
// weighed line outside. Bands are absolute kilograms; their bounds are within.
#include <QString>
#include <QVariant>

namespace Manufacturing {

// Judges the batch's lines and stores the code in fab.conforme (one write,
// after the reading); gives the code.
qint16 CalcFabConforme(qint32 idfab);
// Every batch in idfab order, with the progress in the status bar.
void CalcFabToutesConformes();
// A raw material delivered as such: its weighed quantity against its ordered
// one. Writes nothing.
qint16 CalcProduitMPConforme(qint32 idproduit);
// The same from the line's ordered and weighed quantities, already read.
qint16 ProduitMPConforme(const QVariant& quantitecommandee, const QVariant& quantitepesee);

// The cahiers des charges (idcdc, increasing, joined by ",", "NULL" for none)
// met by every formula of the line or batch; default ones are left out.
QString GetProduitCDC(qint32 idproduit);
QString GetFabricationCDC(qint32 idfab);
// Every cahier des charges of the formula, default ones included.
QString GetFormuleCDC(qint32 idformule);

// Whether two order lines have the same raw materials at the same percentages.
bool CompareProduits(qint32 a, qint32 b);
// Whether the batch is made of the same formulas (by idformule, whatever the
// version) in the same shares, within 0.1, as the order line.
bool CompareFabProduitParFormule(qint32 idfab, qint32 idproduit);
// The kilograms of the batch given to order lines: the sum of its commande_fab quantities.
qint32 QuantiteDonnee(qint32 idfab);
// Stores in fab.quantitedest the sum of the batch's commande_fab quantities.
void CalcFabricationDest(qint32 idfab);

// Registers the conformity recomputation as the command target
// "CalcFabToutesConformes".
void InstallConformityCommands();

}  // namespace Manufacturing
