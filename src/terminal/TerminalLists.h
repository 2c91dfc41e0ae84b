#pragma once
// The two texts the mixer's weighing terminal is loaded with before it weighs:
// the raw-material list (numbers 00-99 and names) and the formula list (one
// line per batch, 15 component groups). The terminal reads fixed-width fields
// separated by tabs, lines ending with CR LF.
#include <QList>
#include <QString>

namespace Terminal {

// One batch line as the formula list sends it.
struct FormulaComponent {
    qint32 idmp = 0;
    double quantitefabmp = 0;
};

// "0" put in front, the last two characters kept: 7 -> "07", 107 -> "07".
QString NumeroTerminal(qint32 n);
// Without French accents, padded with blanks and cut to 15 characters.
QString NomTerminal(const QString& name);
// The free-fall error as the terminal takes it: the EDJ setting read in the
// workstation's decimal notation, rounded to three decimals, 0 outside 0..999;
// "000.000" when it is no number.
QString TexteEDJ(const QString& edj);
// The threshold above which a component gets the free-fall error: the
// SeuilEDJ setting as a whole number, 40 when absent or no number.
qint32 SeuilEDJ(const QString& seuil);

// One line of the raw-material list, CR LF included.
QString LigneMP(qint32 idmp, const QString& nommp);
// One line of the formula list (107 fields), CR LF included; components
// beyond the fifteenth are not sent.
QString LigneFormule(qint32 idfab, const QString& nomfab, const QList<FormulaComponent>& components,
                     const QString& texteEDJ, qint32 seuilEDJ);

// The raw-material list for the day `jour` ("ddMMyy"), or an empty text when
// DateFichierMP already holds that day. The lists write nothing: their
// markers move once the terminal has taken them (AdvanceMarker).
QString FichierMP(const QString& jour);

// The formula list of the batches above NoDerniereFormule, in idfab order
// (empty text when there is none), with the counter as read and where each
// batch's line ends in the text. Read once every batch numbered before it is
// committed (data/SiteSettings.h, HoldMarker): the marker moved to the last
// batch sent passes no batch still to come.
struct FormulaList {
    QString text;
    QString counter;
    QList<qint64> ends;
    QList<qint32> idfabs;
    // The last batch whose whole line is within the first `length`
    // characters of the text; 0 when there is none.
    qint32 lastBatchWithin(qint64 length) const;
};
FormulaList FichierFormules();

// Moves the marker `name` (a row of parametre) from the value its list was
// built from to `to`; a value changed meanwhile stays, so a resend forced
// during the transfer (the window, another workstation) is kept.
void AdvanceMarker(const QString& name, const QString& from, const QString& to);

// Moves NoDerniereFormule from `from` once the terminal has taken the first
// `length` characters of `list`: under the marker's lock, past the batches
// taken whose line, built again now, is still the one sent, and no further.
// A batch changed or deleted during the transfer stops it there, whether or
// not its resend was asked (the marker, still below it, had nothing to set
// back), and the next connection sends it again. Gives the marker as it now
// stands for the next group taken, or `from` when it did not move.
QString AdvanceFormulaMarker(const FormulaList& list, qint64 length, const QString& from);

// Moves DateFichierMP from the value the raw-material list `sent` was built
// from to `jour`, once the terminal has taken that list: under the marker's
// lock, and only while the list built now is still the one sent. A resend
// forced during the transfer writes "010105" again, which may be the very
// value the list was built from: the marker alone cannot tell it. A raw
// material added or renamed meanwhile, what the resend is forced for, keeps
// the marker where it was, and the next connection sends the list again.
void AdvanceMPMarker(const QString& from, const QString& jour, const QString& sent);

}  // namespace Terminal
