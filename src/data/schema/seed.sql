-- Rows a new site starts with, run by CreateFreshSchema after the tables.
-- One statement per line, ending with ";". Portable SQL: explicit columns,
-- no backslashes. @Name@ stands for a built-in value of the program, bound
-- as a parameter (FreshSchema.cpp lists them).

-- Site settings. The start-up data load creates rows 24 to 121 when they are
-- missing and renumbers 22 to 34 when ImprimerBLNegoce is missing: those rows
-- are here exactly as it would make them, and no other row uses those ids.
-- CeresGestionFactures must never exist (its presence deletes row 27 at every start).
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (1, 'Version', '', '3', @ProgramVersion@);
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (2, 'LongueurNoClient', 'Longueur du numéro de client', '3', '6');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (3, 'OrdonnerListe', 'Listes de valeurs triées par ordre alphabétique', '1', '1');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (4, 'LimiteSacBig', 'Contenance minimale d''un big bag (kg)', '3', '500');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (5, 'AlimentLiquide', 'Matière première des aliments liquides', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (6, 'InfosImpressions', 'Modèle d''impression par défaut', '2', 'Standard');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (7, 'BonFabricationAvecCumul', 'Bon de fabrication avec cumuls', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (8, 'BonLivraisonLigne', 'Bon de livraison avec une ligne par produit', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (9, 'TexteFinBL', 'Texte de fin des bons de livraison', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (10, 'PourcentageEtiquette', 'Pourcentages sur les étiquettes', '1', '0');
-- The labels' closing texts name the fields the label window lets the user
-- fill (weight, lot, best-before date), and print them.
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (11, 'TexteFinEtiSac', 'Texte de fin des étiquettes sac', '2', 'Poids net : #POIDSNET kg - Lot : #NOLOT - A consommer de préférence avant le #DATEPEREMPTION');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (12, 'TexteFinEtiVrac', 'Texte de fin des étiquettes vrac', '2', 'Poids net : #POIDSNET kg - Lot : #NOLOT - A consommer de préférence avant le #DATEPEREMPTION');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (13, 'EditionManuellePesees', 'Saisie manuelle des pesées', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (14, 'AutoStock', 'Sortie de stock automatique des fabrications', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (15, 'FacturationLigne', 'Facturation des quantités pesées', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (16, 'GMapsDepart', 'Adresse de départ des itinéraires', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (17, 'CeresActive', 'Ceres - Activé', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (18, 'CeresDossier', 'Ceres - Dossier de partage', '2', @DossierPartage@);
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (19, 'CeresCodeGenerique', 'Ceres - Code générique', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (20, 'CeresDepotFactures', 'Ceres - Code dépôt facturation', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (21, 'CeresDeductionsMP', 'Ceres - Déductions MP', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (24, 'ImprimerBLNegoce', 'Imprimer BL pour négoce', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (26, 'AfficherHorsTolerance', 'Afficher fab hors tolérance', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (27, 'AfficherStocksMP', 'Afficher les stocks', '1', '1');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (28, 'AfficherPrixMP', 'Calcul des prix', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (31, 'WSBaseURL', 'Adresse des webservices', '2', @WSBaseURL@);
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (32, 'EANPrefixe', 'Préfixe EAN-13', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (33, 'QuivertonWebBaseURL', 'Adresse de Quiverton Web', '2', '');
-- The weighing terminal's counters: SetBaseOption only updates, so they must exist.
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (41, 'DateFichierMP', '', '2', '010105');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (42, 'NoDerniereFormule', '', '3', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (43, 'NoDernierePesee', '', '3', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (44, 'DateDernierePesee', '', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (91, 'SMSExpediteur', 'SMS - Expéditeur', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (92, 'SMSModele', 'SMS - Modèle', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (111, 'ProjectionActive', 'Projection - Activé', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (112, 'ProjectionDossier', 'Projection - Dossier de partage', '2', @DossierPartage@);
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (113, 'ProjectionCodeGenerique', 'Projection - Code générique', '2', '');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (114, 'ProjectionDepotFactures', 'Projection - Code dépôt facturation', '3', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (115, 'ProjectionNumCommande', 'Projection - Utiliser numéro de commande', '1', '0');
INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (121, 'PyxoldeActive', 'Pyxolde - Activé', '1', '0');

-- Value lists: the program reads them by name and creates none.
INSERT INTO liste (idliste, nomliste) VALUES (1, 'Chauffeurs');
INSERT INTO liste (idliste, nomliste) VALUES (2, 'Techniciens');
INSERT INTO liste (idliste, nomliste) VALUES (3, 'Silos attente');
INSERT INTO liste (idliste, nomliste) VALUES (4, 'Origine MP');
INSERT INTO liste (idliste, nomliste) VALUES (5, 'Fournisseurs');
INSERT INTO liste (idliste, nomliste) VALUES (6, 'Transporteurs');
INSERT INTO liste (idliste, nomliste) VALUES (7, 'Provenance');
INSERT INTO liste (idliste, nomliste) VALUES (8, 'Communes');

-- Kinds of stock operation and of cleaning. The cleanings are the digits, in
-- id order, with their hygiene level from A (lowest) to D; no name may be
-- "[aucun]", which stands for letter N.
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (1, 'E', 'Entrée', '');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (2, 'R', 'Bilan', '');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (3, 'A', 'Ajustement', '');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (5, 'S', 'Sortie fab', '');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (6, 'M', 'Sortie MP', '');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (10, '0', 'Vidange', '');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (11, '1', 'Balayage', 'A');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (12, '2', 'Soufflage', 'B');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (13, '3', 'Aspiration', 'B');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (14, '4', 'Détergent', 'C');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (15, '5', 'Désinfection', 'D');
INSERT INTO changement (idchangement, lettrechangement, nomchangement, niveauchangement) VALUES (16, '6', 'Lavage et désinfection', 'D');

-- The print model named by InfosImpressions, representative 1 and depot 11;
-- the delivery-note and label dialogs need at least one.
INSERT INTO modele_eti (idmodeleeti, nommodele, fichierbl, fichieretivrac, fichieretibig, fichieretisac, optionsmodele) VALUES (1, 'Standard', 'bonlivraison.dat', 'etiquettevrac.dat', 'etiquettebig.dat', 'etiquettesac.dat', '');

-- Fixed rows: deletions and new records fall back on number 1.
INSERT INTO fabricant (idfabricant, nofabricant, nomfabricant, typefabricant) VALUES (1, '', 'Fabricant', '0');
INSERT INTO complement (idcomplement, titrecomplement, textecomplement, typecomplement) VALUES (1, 'Par défaut', '', '0');
INSERT INTO modeemploi (idmodeemploi, titremodeemploi, textemodeemploi) VALUES (1, 'Par défaut', '');
INSERT INTO mp (idmp, nommp, dlc, sacs, quantitesac, afficher, prix, prixcollecte, densite, idcomplement, idmodeemploi, idfabricant, codeformule, codeechange, codefacture, codeean, idstockserie, quantitemp, idformulefab, quantiteresiduelle) VALUES (1, '[autre]', '0', '0', 0, '1', '', '', 1, 1, 1, 0, '', '', '', '', NULL, 0, NULL, 0);
-- Its name ends with the two-digit representative code the invoicing exports need.
INSERT INTO commercial (idcommercial, nomcommercial, blcommercial, eticommercial, telcommercial, idextcommercial, fichierstats) VALUES (1, 'Commercial 01', 'Standard', 'Standard', '', '', '');
-- Client 1 is kept apart by the name search: a reserved row, so that no real client gets the number.
INSERT INTO client (idclient, noclient, nomclient, adresse, codepostal, commune, idcommercial, idcommercial2, itineraire, commentaire, consignesfab, consignesfact, consignesliv, modepaiement, echeancepaiement, codestatut) VALUES (1, '', '[divers]', '', '', '', 1, 0, '', '', '', '', '', '0', NULL, '1');
-- Depot 11 is the depot the upgraded databases give every older record.
INSERT INTO depot (iddepot, nomdepot, couleurdepot, modeledepot, prefixedepot, cellules, idfabricant, typefab, idextdepot) VALUES (11, 'Dépôt principal', 0, 'Standard', '', '', 1, '', NULL);
