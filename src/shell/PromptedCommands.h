#pragma once
// Commands that first ask for the record to work on (a number, a file), and
// the openers that put one record into a new editor, which the business
// windows call too. The ones that read the database first are in
// shelldb/DbCommands.h.
#include <QString>
#include <optional>

class QWidget;

namespace KorvaneMain {

// The openers: each reports its failures under "AppFunctions.<name>" and
// passes them up. A missing editor gives FonctionNonDispo.
// A new trip editor on the trip; an editor that refused the trip (its Modif
// answered no, or it closed itself) is not shown.
void ModifPlanning(qint32 idplanning);
// A new batch editor on the batch.
void ModifFabrication(qint32 idfab);
// The shared delivery-note print dialog on the note, mode "P" or "A".
void ImprimerBonLivraison(qint32 idbl, const QString& mode);
// A new window of the form, its own BtnModifier_Click (which asks for the
// record), then shown; a window that closed itself meanwhile stays closed.
void OpenWithModifier(const QString& form);
// Shows a new editor with ShowChildForm, unless it closed itself since
// `watch` began (then it is unloaded).
class CloseWatch;
void ShowChildUnlessClosed(QWidget* window, const CloseWatch& watch);

// Tells whether a window was closed while watched, e.g. by its own loading of
// a record that does not exist.
class CloseWatch {
public:
    explicit CloseWatch(QWidget* window);
    ~CloseWatch();
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;
    // The window is gone or was closed.
    bool closed() const;

private:
    class Filter;
    Filter* m_filter;
};

// The record number typed in an input box, a whole number from 1; none when
// cancelled or left empty. Anything else is refused with an information and
// asked again, the typed text kept to be mended.
std::optional<qint32> AskNumber(const QString& title, const QString& prompt);

// The prompted commands of the word table; each takes the word's argument.
void AskBonLivraison(const QString& mode);
void AskBonFabrication(const QString& mode);
void AskPlanningSheet(const QString& mode);
void AskModifPlanning(const QString& = {});
void AskModifFabrication(const QString& = {});
void AskModifFabrications(const QString& = {});
void AskModifCommande(const QString& = {});
void AskImportFormules(const QString& = {});
void AskTarifFormules(const QString& = {});

// Registers the commands above, and the list prints of ListPrintCommands.h,
// under their names for the word table.
void InstallPromptedCommands();

}  // namespace KorvaneMain
