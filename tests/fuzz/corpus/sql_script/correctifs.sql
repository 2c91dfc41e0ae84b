UPDATE mp SET afficher = '1' WHERE idmp < 4;
SELECT COUNT(*) FROM client;
INSERT INTO parametre (nomparam, valeurparam) VALUES ('Essai', '1');
