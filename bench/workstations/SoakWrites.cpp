/*
 * Keeps a written account of what the mill's program can do to the shared base: one list of
 * writes, each tied to the soak kind that exercises it or to the reason it is left out, and one
 * list of command words and windows held to write nothing. The lists are kept by hand, while the
 * two functions at the end draw window names and command words from the program's own command
 * tables, so the same sort of names can be had from both sides. Nothing here touches the base; the
 * lists are constant tables built on first use.
 */
#include "SoakWrites.h"

#include "shell/CommandTables.h"

namespace qvws {

namespace {
// Shared by the "mot" rows that rework the base as a whole, from pbcommande to verifierbase. Like
// the other reasons in the list it opens with "not drawn:", so a row explains itself when its text
// is shown alone.
const QString kMaintenance = QStringLiteral("not drawn: a maintenance run over the whole base, started by hand; its meeting with the daily work is not modelled");
// Covers imports reached by three routes: the two formula import windows, the accounting import of
// cereal balances, and the import command words. If the soak were ever given such a file to read,
// each of those rows would need its own kind instead.
const QString kImport = QStringLiteral("not drawn: reads a file another program writes, which the soak has none of");
}  // namespace

// Kinds that no row of Writes() names as its own, because they stand for no action of a user.
// ajout_cereale, for instance, puts back by number what suppression_cereale and retrait_mp_cereale
// take away, and two "not drawn" rows below lean on it. A kind that gains a row of its own no
// longer belongs here.
const QStringList SoakHelperKinds{"ajout_references", "ajout_cereale"};

// Each row holds the action, then a kind or a reason, one of the two filled and the other left
// empty. The action is written as window, colon, deed, or as "mot" and the command word, or under
// "terminal" or "comptabilité". The kind is plain text that nothing here checks, so a misspelt one
// compiles. A new write in the program needs a row here with either a kind or a "not drawn:"
// reason; filling both or neither would leave its standing unclear.
const QList<Write>& Writes() {
    // Built once, at the first call, which must come after this file's own constants are set up,
    // since the rows take their text from kMaintenance and kImport; a call from another file's
    // static initialiser could run too early. Rows and kinds are not one to one. Five FrmPlannings
    // rows share the kind tableau, so dropping or narrowing that kind uncovers all five, and also
    // the "OK + Sans livraison" row, whose reason relies on it. In the other direction, one button
    // may need several rows: Finaliser is finalisation_entete in one case and tournee for a loaded
    // planning.
    static const QList<Write> list{
        // Raw materials and stock.
        {"FrmMP: nouvelle matière première", "mp_nouvelle", {}},
        {"FrmMP: suppression d'une matière première", "suppression_mp", {}},
        {"FrmMP: fiche enregistrée (dépôts cochés)", "fiche_mp_depot", {}},
        {"FrmMP: ligne de composition retirée puis ajoutée", "ligne_composant", {}},
        {"FrmMP: ajustement de stock d'une cellule", "entree_bilan", {}},
        {"FrmMP: mouvement de stock, première opération d'une matière", "stock_premiere_op", {}},
        {"FrmMP: mouvement de stock sur une série partagée", "stock_meme_serie", {}},
        {"FrmMPEntree: réception et son bilan", "entree_bilan", {}},
        {"FrmMPEntree: Modifier une réception", "correction_reception", {}},
        // Clients and their accounts.
        {"FrmClient: nouveau client", "client_nouveau", {}},
        {"FrmInfoClient: transfert d'un client sur un autre", "transfert_client", {}},
        {"FrmClient: fiche modifiée (cahier des charges coché)", "vidange_client", {}},
        {"FrmCompte: opération saisie à la main", "compte_client", {}},
        {"FrmContrat: enregistrer", "fenetre_compte", {}},
        {"FrmBoni: enregistrer", "fenetre_compte", {}},
        {"FrmEchange: enregistrer", "echange_cereale", {}},
        {"FrmEchangeMP: suppression d'une céréale", "suppression_cereale", {}},
        {"FrmEchangeMP: céréale ajoutée ou renommée", {}, "not drawn: a new row or its own name; the soak puts its cereals back by number (ajout_cereale)"},
        {"FrmEchangeMP: grilles de réfaction", {}, "not drawn: one cereal's grid replaced whole under the cereal's lock; no other write reads it"},
        {"FrmEchangeCompo: matière première retirée d'une céréale", "retrait_mp_cereale", {}},
        {"FrmEchangeCompo: matière première ajoutée, code article", {}, "not drawn: put back by number by ajout_cereale; the code is a text no write decides from"},
        // Formulas.
        {"FrmFormule: nouvelle formule", "formule_nouvelle", {}},
        {"FrmFormule: formule modifiée (nouvelle composition)", "formule_modifiee", {}},
        {"FrmFormules: formule supprimée ou désactivée", "formule_desactivee", {}},
        {"FrmFormuleImport: formules importées", {}, kImport},
        {"FrmFormuleImportTarif: tarifs importés", {}, kImport},
        // Orders.
        {"FrmCommande: nouvelle commande, sa ligne et ses comptes", "commande", {}},
        {"FrmCommandeOp: comptes de la ligne", "allocation", {}},
        {"FrmCommande: ligne existante enregistrée", "ligne_facturee", {}},
        {"FrmCommande: ligne supprimée", "suppression_ligne", {}},
        // Batches.
        {"FrmFabricationCreer: fabrication créée pour une ligne", "fabrication", {}},
        {"FrmFabrication: fabrication modifiée, destinations, lignes", "fabrication_modifiee", {}},
        {"FrmFabrication: deux lignes prennent leur part d'une fabrication", "partage_fab", {}},
        {"FrmFabrication: renvoi sur IDe", "renvoi_ide", {}},
        {"FrmFabrication: OK + Stock (sortie de stock dans l'enregistrement)", "fabrication_modifiee", {}},
        {"FrmFabrication: Stock (sortie de stock d'une fabrication pesée)", "debit_fab", {}},
        {"FrmFabrication: OK + Sans livraison", {}, "not drawn: the whole batch kept at the mill, as the board's \"Enlever du stock\" (drawn by tableau) leaves it"},
        {"FrmSuppr: suppression d'une fabrication", "suppression_fab", {}},
        {"FrmSuppr: suppression d'un planning", "suppression_planning", {}},
        {"FrmSuppr: suppression d'un bon de livraison", "suppression_bl", {}},
        {"FrmSuppr: BL envoyé à Ceres (déduction)", "deduction_bl", {}},
        {"FrmSuppr: suppression d'un commercial", {}, "not drawn: race test only (suppression_commercial); every client of the soak has representative 1"},
        // Trips and the planning board.
        {"FrmPlanning: charge ajoutée", "tournee", {}},
        {"FrmPlanning: charge ajoutée, vidange intégrale exigée par le client", "vidange_client", {}},
        {"FrmPlanning: détails de la charge, quantité pesée", "bl_fenetre", {}},
        {"FrmPlanning: détails de la charge, comptes calculés", "allocation", {}},
        {"FrmPlanning: charge retirée d'un client sans bon", "bl_fenetre", {}},
        {"FrmPlanning: charge retirée", "suppression_planning", {}},
        {"FrmPlanning: Autre planning (charge déplacée)", "deplacement_charge", {}},
        {"FrmPlanning: bon de livraison créé", "bl_fenetre", {}},
        {"FrmPlanning: en-tête enregistré", "finalisation_entete", {}},
        {"FrmPlanning: camion de l'en-tête", "entete_camion", {}},
        {"FrmPlanning: Finaliser", "finalisation_entete", {}},
        {"FrmPlanning: Finaliser un planning chargé", "tournee", {}},
        {"FrmPlanning: cases échangées (Déplacer, Monter, Descendre)", "cases_fenetre", {}},
        {"FrmPlanning: fabrication créée depuis la grille", "fabrication", {}},
        {"FrmPlanning: envoi à Pyxolde", {}, "not drawn: sends to the production program's web application, which the soak has none of; writes nothing in the base"},
        {"FrmPlannings: facturation d'un bon au prix saisi et export", "export_facturation", {}},
        {"FrmPlannings: ligne déposée sur un pré-planning", "preplanning", {}},
        {"FrmPlannings: pré-planning chargé sur un planning", "preplanning", {}},
        {"FrmPlannings: ligne retirée d'un pré-planning", "preplanning", {}},
        {"FrmPlannings: Supprimer facture (bon à ne pas facturer)", "facture_tableau", {}},
        {"FrmPlannings: commande vide supprimée", "tableau", {}},
        {"FrmPlannings: pré-planning créé, renommé et daté", "tableau", {}},
        {"FrmPlannings: pré-planning supprimé", "tableau", {}},
        {"FrmPlannings: ligne déplacée d'un pré-planning à un autre", "tableau", {}},
        {"FrmPlannings: fabrications enlevées du stock", "tableau", {}},
        {"FrmPlannings: fabrication créée pour des lignes (Créer BF)", "fabrication", {}},
        {"FrmPlannings: fabrications mises en stock", {}, "not drawn: moves a delivered transfer line's batches to a second plant; the soak's site has one depot for its lines"},
        {"FrmPlannings: ligne déposée sur un pré-planning d'un autre dépôt", "preplanning", {}},
        // Reference tables.
        {"FrmDepot: suppression", "suppression_depot", {}},
        {"FrmCompo: suppression", "suppression_composant", {}},
        {"FrmCamion: suppression", "suppression_camion", {}},
        {"FrmRefTable: ajout d'une ligne (valeur tenue une fois)", "ajout_depot", {}},
        {"FrmRefTable: modification d'une ligne", "modification_camion", {}},
        {"FrmCDC: suppression", "suppression_cdc", {}},
        {"FrmImprimerBL: date et modèles du bon", "impression_bl", {}},
        {"FrmCommercial: suppression", {}, "not drawn: race test only (suppression_commercial)"},
        {"FrmModeleEtiquette: nouveau modèle", "ajout_modele", {}},
        {"FrmKorvaneOptions: paramètre du site (double-clic)", "parametre_site", {}},
        // The weighing terminal and accounting.
        {"terminal: journal des pesées stocké et débité", "journal_pesees", {}},
        {"terminal: liste des formules envoyée, son repère avancé", "liste_formules", {}},
        {"terminal: liste des matières premières, son repère du jour", "liste_mp", {}},
        {"terminal: renvoi de la liste des matières premières forcé (ide forcerenvoilistemp)", "liste_mp", {}},
        {"comptabilité: export Ceres d'un bon", "export_facturation", {}},
        {"comptabilité: export Projection d'un bon", {}, "not drawn: the same path as Ceres inside the note's invoicing; off on the soak's site"},
        {"comptabilité: import des soldes céréales", {}, kImport},
        // Command words that write.
        {"mot cleanstocks", "nettoyage_stocks", {}},
        {"mot pbcommande", {}, kMaintenance},
        {"mot calctolerances", {}, kMaintenance},
        {"mot transfertclientsornu", {}, kMaintenance},
        {"mot changenumerosclients", {}, kMaintenance},
        {"mot autoincrement", {}, kMaintenance},
        {"mot optimiserbase", {}, kMaintenance},
        {"mot optimiserquitter", {}, kMaintenance},
        {"mot reparerbase", {}, kMaintenance},
        {"mot verifierbase", {}, kMaintenance},
        {"mot sauvegarde", {}, "not drawn: reads the base into a file; the backup's own tests cover it"},
        {"mot ceresimportsoldescereales", {}, kImport},
        {"mot projectionimportsoldescereales", {}, kImport},
        {"mot ceresimportclientfile", {}, kImport},
        {"mot suivisms", {}, "not drawn: asks the SMS gateway, which the soak has none of"},
        {"mot users", {}, "not drawn: the site's users, no part of the mill's data"},
        {"mot execsqlcmd", {}, "not drawn: runs the SQL a user types"},
    };
    // The caller gets a reference to the one static list, valid until the program ends, so it can
    // be held without a copy.
    return list;
}

// The counterpart of Writes(): a word or window name, then why it needs no soak kind. Where a
// reason says "above" or quotes a "mot" row, it points to Writes(), so renaming or removing the
// row it leans on means changing the reason too. The lists may overlap: FrmCDC and
// FrmModeleEtiquette have a row for one action there, and stand here for the rest, which
// FrmRefTable's rows cover.
const QList<NoWrite>& NoWrites() {
    // These three texts are statics declared ahead of the list because its rows use them, and
    // statics of a function are set up in the order they are reached. Being local, they do not
    // depend on the start-up order of other files.
    static const QString print = QStringLiteral("prints or previews: reads only");
    static const QString look = QStringLiteral("shows the base: reads only");
    static const QString machine = QStringLiteral("acts on the workstation, not the base");
    // Entries are bare names, without the colon and deed used in Writes(): the command word itself
    // or the window's name. An entry that starts writing to the base has to leave this list, or
    // keep its place only for the part that a row of Writes() covers.
    static const QList<NoWrite> list{
        // Words without a window.
        {"aide", machine}, {"beep", machine}, {"changelog", machine}, {"changerfond", machine}, {"command", machine},
        {"eject", machine}, {"eteindre", machine}, {"fermercd", machine}, {"motus", machine}, {"quitter", machine},
        {"redemarre", machine}, {"sql", "opens the console; what it runs is \"mot execsqlcmd\""}, {"stop", machine}, {"update", machine},
        {"veille", machine}, {"vnc", machine}, {"showcommandline", machine}, {"bilanstock", "matched, runs nothing"},
        {"download", machine}, {"exec", machine}, {"execclosebase", machine}, {"module", machine}, {"plugin", machine},
        {"unplug", machine}, {"son", machine}, {"stocksexcel", "an export file of the stock: reads only"},
        {"exportclients", "an export file of the clients: reads only"},
        {"bonfabrication", print}, {"apercubonfabrication", print}, {"imprimerproduitssansplanning", print},
        {"apercuproduitssansplanning", print}, {"imprimerproduitssansbl", print}, {"apercuproduitssansbl", print},
        {"imprimerproduits", print}, {"imprimerfabrications", print}, {"imprimerclients", print}, {"imprimercontrats", print},
        {"imprimerechanges", print}, {"imprimerbonis", print}, {"imprimerformules", print}, {"apercuformules", print},
        {"imprimerstocks", print}, {"apercustocks", print}, {"imprimerplanning", print}, {"apercuplanning", print},
        {"imprimerlistebl", print}, {"imprimerstatscommandes", print},
        // Windows whose actions write nothing in the base.
        {"FrmKorvaneAbout", look}, {"FrmKorvaneUpdate", machine},
        {"FrmKorvaneSupport", machine}, {"FrmImport", "its imports are \"mot …import…\" and the formulas' imports above"},
        {"FrmMPStats", look}, {"FrmMPChangements", look}, {"FrmMPConso", look}, {"FrmTrace", look}, {"FrmTraceMP", look},
        {"FrmTraceStocks", look}, {"FrmStatsLivraison", look}, {"FrmStatsContrat", look}, {"FrmCommandeStats", print},
        {"FrmImprimerEti", print}, {"ImprimerBonFabrication", print},
        {"FrmSMS", "sends to the SMS gateway, which the soak has none of"},
        {"FrmCDC", "a reference table: FrmRefTable above"}, {"FrmComplement", "a reference table: FrmRefTable above"},
        {"FrmFabricant", "a reference table: FrmRefTable above"}, {"FrmFabFamille", "a reference table: FrmRefTable above"},
        {"FrmFormuleCodeQuantite", "a reference table: FrmRefTable above"}, {"FrmListes", "a reference table: FrmRefTable above"},
        {"FrmModeEmploi", "a reference table: FrmRefTable above"}, {"FrmModeleEtiquette", "a reference table: FrmRefTable above"},
        {"FrmTolerance", "a reference table: FrmRefTable above"}, {"FrmVal", "a reference table: FrmRefTable above"},
    };
    return list;
}

namespace {
// The one place that decides whether an application word counts as a window or as a procedure.
// Both functions below ask it, one taking the answer and the other its opposite, so an application
// word lands in exactly one of their results.
bool opensWindow(KorvaneMain::AppAct a, const QString& target) {
    using A = KorvaneMain::AppAct;
    // The first four acts count whatever their target is. Command is mixed, so its target decides,
    // by a case-sensitive prefix: with "FrmCDC" it is a window, with "users" or an empty target it
    // is a procedure. A window without that prefix, such as ImprimerBonFabrication, would be taken
    // for a procedure if it were reached through Command. A new act that opens a window must be
    // added here, or its words fall among the procedures.
    return a == A::SharedForm || a == A::NewForm || a == A::NewFormModifier || a == A::PlanningBoard ||
           (a == A::Command && target.startsWith(QLatin1String("Frm")));
}
}  // namespace

// Returns targets, not the words typed, since several words may lead to the same window. Those
// from the ExecWords table come first, then those from AppWords, each in table order.
QStringList WindowsOfWords() {
    QStringList out;
    for (const KorvaneMain::ExecWord& w : KorvaneMain::ExecWords())
        if (w.act == KorvaneMain::ExecAct::Form || w.act == KorvaneMain::ExecAct::AboutForm) out << w.target;
    for (const KorvaneMain::AppWord& w : KorvaneMain::AppWords())
        if (opensWindow(w.act, w.target)) out << w.target;
    // Keeps the first occurrence of each name, so two words opening one window give one entry and
    // the table order stands.
    out.removeDuplicates();
    return out;
}

// The complement of WindowsOfWords(): words that run something without opening a window. Here the
// word is returned rather than the target. An entry with several spellings is known by its first
// alone, so the lists above must use that spelling, and each such entry needs at least one word,
// because first() may not be called on an empty list.
QStringList ProcedureWords() {
    QStringList out;
    // This test is the exact negation of the one in WindowsOfWords(). The two must change
    // together, or a word would appear in both results or in neither.
    for (const KorvaneMain::ExecWord& w : KorvaneMain::ExecWords())
        if (w.act != KorvaneMain::ExecAct::Form && w.act != KorvaneMain::ExecAct::AboutForm) out << w.words.first();
    // Prefixes are taken without looking at any act. Trimming drops the blank that may part the
    // word from its argument: a prefix held as "exec " comes out as "exec", the form used in
    // NoWrites().
    for (const KorvaneMain::ExecPrefix& p : KorvaneMain::ExecPrefixes()) out << p.prefix.trimmed();
    for (const KorvaneMain::AppWord& w : KorvaneMain::AppWords())
        if (!opensWindow(w.act, w.target)) out << w.words.first();
    // Duplicates are kept here, unlike in WindowsOfWords(): a word present in two of the tables
    // comes out twice, so the size of the result is not a count of distinct words.
    return out;
}

}  // namespace qvws
