DELETE FROM pesee_melangeuse WHERE statut = '9';
UPDATE mp SET nommp = 'Blé' WHERE idmp = 5;
