/*
 * Deletes a batch, a delivery note or a trip by its number, or sends a delivery note out again as
 * a deduction. A click on a radio button records the kind in SelectedType; BtnSuppr_Click then
 * checks the kind, turns the text into a number, reads the record, asks for confirmation and only
 * then calls the function that writes. Each refusal is shown on the number field or in the status
 * bar and ends the attempt. The window stays open afterwards, with the number selected for the
 * next entry.
 */
#include "manufacturing/FrmSuppr.h"

#include "base/ErrorHandler.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/ClientRecord.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/Deletions.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace Clients;
using namespace Manufacturing;

namespace {

constexpr int IconSucces = 9;
constexpr int IconErreur = 6;
const QString DeuxLignes = QStringLiteral("\r\n\r\n");
const QString UneLigne = QStringLiteral("\r\n");

void message(const QString& texte, int icon) { KorvaneFunctions::StatusText(texte, icon, 5000); }

// Any answer other than Yes counts as a refusal.
bool confirmed(const QString& question) {
    return KorvaneFunctions::MsgBox(question, KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNo, QStringLiteral("Suppression")) == KorvaneFunctions::MsgAnswer::Yes;
}

}  // namespace

FrmSuppr::FrmSuppr(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmSuppr"));
    setWindowTitle(QStringLiteral("Suppression de données"));
    FrameType = KorvaneMain::Named(new QGroupBox(QStringLiteral("Données à supprimer :"), this), "FrameType");
    PctType = KorvaneMain::Named(new QWidget(FrameType), "PctType");
    // The index is the value that SelectedType takes and that BtnSuppr_Click switches on, while
    // the order here sets only the place on screen. Enabling a kind therefore also needs a case in
    // both switches there.
    const struct {
        int index;
        const char* caption;
        bool enabled;
    } types[] = {{2, "Matière première", false}, {3, "Formule", false},        {4, "Fabrication", true},   {14, "Remontée mélangeuse", false},
                 {5, "Bon de livraison", true},  {6, "Planning", true},        {0, "BL envoyé à Ceres", true},
                 {7, "Client", false},           {8, "Contrat", false},        {9, "Echange", false},      {10, "Boni", false},
                 {11, "Op contrat fab", false},  {12, "Op échange fab", false}, {13, "Op boni fab", false}};
    auto* grille = new QGridLayout(PctType);
    grille->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 14; ++i) {
        auto* opt = new QRadioButton(QString::fromUtf8(types[i].caption), PctType);
        opt->setObjectName(QStringLiteral("OptType_%1").arg(types[i].index));
        opt->setEnabled(types[i].enabled);
        OptType.insert(types[i].index, opt);
        // Fills two columns of seven from top to bottom: i = 3 goes to row 3 of column 0, i = 7 to
        // row 0 of column 1.
        grille->addWidget(opt, i % 7, i / 7);
        // Copied for the lambda, which runs long after the local table is gone.
        const int index = types[i].index;
        connect(opt, &QRadioButton::clicked, this, [this, index] { OptType_Click(index); });
    }
    auto* cadre = new QVBoxLayout(FrameType);
    cadre->addWidget(PctType);
    TxtSuppr = KorvaneMain::Named(new QLineEdit(this), "TxtSuppr");
    TxtSuppr->setFixedWidth(120);
    BtnSuppr = KorvaneMain::Named(new QPushButton(QStringLiteral("OK"), this), "BtnSuppr");
    auto* bas = new QHBoxLayout;
    bas->addWidget(new QLabel(QStringLiteral("Numéro :"), this));
    bas->addWidget(TxtSuppr);
    bas->addStretch();
    bas->addWidget(BtnSuppr);
    auto* tout = new QVBoxLayout(this);
    tout->addWidget(FrameType);
    tout->addLayout(bas);
    connect(BtnSuppr, &QPushButton::clicked, this, &FrmSuppr::BtnSuppr_Click);
    // Enter presses OK, as the window's default button.
    connect(TxtSuppr, &QLineEdit::returnPressed, this, &FrmSuppr::BtnSuppr_Click);
    Form_Load();
}

void FrmSuppr::Form_Load() {
    KorvaneMain::InitForm(this);
    // No kind matches -1, so OK pressed before any choice ends in the message about a missing
    // option.
    SelectedType = -1;
}

void FrmSuppr::OptType_Click(int index) {
    SelectedType = qint16(index);
    // A click has already checked the button; this serves a call made from code, and clicked is
    // not emitted by setChecked, so the slot does not call itself. The test keeps an index without
    // a button, such as 1, from giving a null pointer.
    if (OptType.contains(index)) OptType.value(index)->setChecked(true);
    KorvaneMain::SelectAllText(TxtSuppr, true);
}

void FrmSuppr::BtnSuppr_Click() {
    Trap("FrmSuppr.BtnSuppr_Click", Report, {SelectedType, TxtSuppr->text()}, [&] {
        QString label;
        // Chooses the wording for a bad number and also stops every kind that has no deletion,
        // before the number is even looked at. The cases must match those of the second switch.
        switch (SelectedType) {
        case 0:
        case 5: label = QStringLiteral("Le numéro de bon de livraison spécifié"); break;
        case 4: label = QStringLiteral("Le numéro de fabrication spécifié"); break;
        case 6: label = QStringLiteral("Le numéro de planning spécifié"); break;
        default:
            KorvaneFunctions::DoBeep();
            message(QStringLiteral("Vous n'avez sélectionné aucune option."), IconErreur);
            KorvaneMain::SelectAllText(TxtSuppr, true);
            return;
        }
        // Only a whole number reaches the statements, and as a bound value.
        const std::optional<qint32> n = NumeroSaisi(TxtSuppr->text());
        if (!n) {
            KorvaneMain::ErreurInvalide(TxtSuppr, label);
            KorvaneFunctions::DoBeep();
            return;
        }
        switch (SelectedType) {
        case 4:
            // The record is read before the question, so that a missing number is reported at once
            // and the question can name the batch. f stays in scope through the else branch.
            if (const auto f = LireFabSuppr(*n); !f) {
                KorvaneMain::ErreurExistePas(TxtSuppr, QStringLiteral("Ce numéro de fabrication"));
            } else if (confirmed(QStringLiteral("Voulez-vous réellement supprimer la fabrication n° %1 ?").arg(f->idfab) + DeuxLignes + f->nomfab)) {
                // The deletion receives the decided value read before the question, not one read
                // again after it.
                SupprimerFab(f->idfab, f->decided);
                message(QStringLiteral("Fabrication supprimée !"), IconSucces);
            }
            break;
        case 5:
            if (const auto b = LireBL(*n); !b) {
                KorvaneMain::ErreurExistePas(TxtSuppr, QStringLiteral("Ce numéro de bon de livraison"));
            } else if (confirmed(QStringLiteral("Voulez-vous réellement supprimer le bon de livraison n° %1 ?").arg(b->idbl) + DeuxLignes +
                                GetInfosIDClient(b->idclient).nomclient + UneLigne + b->dateHeure)) {
                SupprimerBL(b->idbl, b->decided);
                message(QStringLiteral("Bon de livraison supprimé !"), IconSucces);
            }
            break;
        case 6:
            // Refusals are tested before existence, so the existence message appears only for a
            // number that raised neither of them.
            if (const RefusPlanning refus = RefusSuppressionPlanning(*n); refus == RefusPlanning::BL) {
                message(QStringLiteral("Erreur : il y a au moins un BL associé à ce planning"), IconErreur);
            } else if (refus == RefusPlanning::NonVide) {
                message(QStringLiteral("Erreur : ce planning n'est pas vide"), IconErreur);
            } else if (const auto p = LirePlanning(*n); !p) {
                KorvaneMain::ErreurExistePas(TxtSuppr, QStringLiteral("Ce numéro de planning"));
            } else if (confirmed(QStringLiteral("Voulez-vous réellement supprimer le planning n° %1 ?").arg(p->idplanning) + DeuxLignes +
                                p->chauffeur + UneLigne + p->dateHeure)) {
                // The deletion gives its own verdict, which may differ from the one obtained
                // before the question; success is announced only for Aucun.
                if (const RefusPlanning apres = SupprimerPlanning(p->idplanning); apres == RefusPlanning::Aucun)
                    message(QStringLiteral("Planning supprimé !"), IconSucces);
                else
                    message(MessageRefusSuppressionPlanning(apres), IconErreur);
            }
            break;
        // The braces are required: without them the jump to default would cross the initialisation
        // of b and compta, which C++ forbids.
        case 0: {
            const auto b = LireBL(*n);
            Manufacturing::DeliveryNoteExports* compta = Manufacturing::services::deliveryNoteExports.get();
            if (!b) {
                KorvaneMain::ErreurExistePas(TxtSuppr, QStringLiteral("Ce numéro de bon de livraison"));
            } else if (!compta || !compta->Available()) {
                KorvaneMain::FonctionNonDispo();
            } else if (confirmed(QStringLiteral("Voulez-vous réellement envoyer le bon de livraison n° %1 en quantités négatives à Ceres ?").arg(b->idbl) +
                                DeuxLignes + GetInfosIDClient(b->idclient).nomclient + UneLigne + b->dateHeure)) {
                QString dit;
                int icone = IconSucces;
                // The lambda fills dit and icone by reference, and the message after the call
                // shows what it left there. It therefore has to run before DeduireBL returns.
                DeduireBL(b->idbl, b->decided, [&] {
                    // Set again on entry so that, were the lambda run twice, an error icon from
                    // the first run would not stay with a later success.
                    icone = IconSucces;
                    // An empty text from ProjectionExportBL means success, whereas CeresExportBL
                    // answers with true. The second is called only when the first returned some
                    // text, and the error wording needs both to fail.
                    if (compta->ProjectionExportBL(b->idbl, true).isEmpty())
                        dit = QStringLiteral("La déduction sera envoyée à Projection à la prochaine importation.");
                    else if (compta->CeresExportBL(b->idbl, true))
                        dit = QStringLiteral("La déduction sera envoyée à Ceres à la prochaine importation.");
                    else {
                        dit = QStringLiteral("La déduction sera envoyée à Ceres ou Projection mais il y a des erreurs.");
                        icone = IconErreur;
                    }
                });
                message(dit, icone);
            }
            break;
        }
        default: break;
        }
        // Reached after a deletion, a refusal or an unknown number alike, so the next number can
        // be typed straight over this one.
        KorvaneMain::SelectAllText(TxtSuppr, true);
    });
}
