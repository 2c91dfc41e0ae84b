#pragma once
// The regulatory text of a feed label: its statements (directions,
// recommendations, special mentions, the non-protein-nitrogen sentence) and
// the column of text blocks laid out under the template's "Composants" key.
#include "labels/FeedLabelValues.h"

#include <QList>
#include <QString>

class ClsKorvanePrint;

namespace Labels {

// What one page's text is made of.
struct CorpsEtiquette {
    QString composition;
    QList<ValeurEtiquette> valeurs;
    bool monoLigne = false;     // a raw material, or a subject of one line
    QString modeEmploi;         // the directions' own text
    qint32 typeComplement = 0;  // 0 unknown, 1 cattle, 2 sheep, 3 raw material
    qint32 idfabricant = 0;
    QString listeCDC;           // idcdc joined by ",", or "NULL"
    QString texteFin;           // the closing text of the packaging
};

// Each text grows line by line, every addition after a CR LF.
struct MentionsEtiquette {
    QString azote;             // the non-protein-nitrogen sentence, or ''
    QString modeEmploi;
    QString recommandations;
    QString mentions;
};

MentionsEtiquette ComposerMentions(const CorpsEtiquette& corps, const ChiffresEtiquette& chiffres);

// Places the blocks from the top of "Composants"/"Coord" of the template
// downwards; nothing keeps them inside the page.
void PlacerCorpsEtiquette(ClsKorvanePrint& job, const QString& modele, const CorpsEtiquette& corps);

}  // namespace Labels
