// The eleven reference editors, each told by what differs from the others.
#include "rawmaterials/ListeValPrint.h"
#include "rawmaterials/MPVersions.h"
#include "rawmaterials/RefTables.h"

#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/KvError.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"

#include <algorithm>

namespace RawMaterials {

namespace {

// Reads one result column as display text through CStr. The overload further down that takes a
// column name and a field number builds a Binding instead, so the first argument decides which one
// a call picks: text(rs, "nomcompo") gives a cell, text("nomcompo", 2) a binding.
QString text(const KorvaneData::RecordSet& rs, const char* field) { return KorvaneFunctions::CStr(rs.Field(QString::fromLatin1(field))); }

// Fills the cells alone. Callers that need bold, tag or iddepot set them afterwards on the
// returned row.
Row makeRow(QStringList cells) {
    Row r;
    r.cells = std::move(cells);
    return r;
}

// The editors put this field first in their list, which makes it field 1 and the first entry
// proper field 2. That is why the bindings below start at 2, and why inserting a field ahead of
// others means renumbering both required and bindings.
Field keyField() {
    Field f;
    f.label = QStringLiteral("Identifiant");
    f.type = ReadOnly;
    f.key = true;
    f.column = 0;
    return f;
}

// The column is the position of the matching list cell, counted from 0, while required and
// bindings count fields from 1. In the components editor the name is therefore cell 1 but field 2.
Field textField(const QString& label, qint16 maxLength, const QString& flags, int column) {
    Field f;
    f.label = label;
    f.type = Text;
    f.maxLength = maxLength;
    f.flags = flags;
    f.column = column;
    return f;
}

// The default is stored as the number 1 or 0 rather than as a bool.
Field checkField(const QString& label, bool ticked, int column) {
    Field f;
    f.label = label;
    f.type = Check;
    f.addDefault = ticked ? 1 : 0;
    f.column = column;
    return f;
}

// The items come as a function, not as a ready list, because the editors are built once and kept.
// A list read at build time, such as the manufacturers' names, would stay as it was then.
Field listField(const QString& label, qint16 maxLength, const QString& flags, std::function<QStringList()> items,
                int column) {
    Field f;
    f.label = label;
    f.type = DropDown;
    f.maxLength = maxLength;
    f.flags = flags;
    f.items = std::move(items);
    f.column = column;
    // Starts an add with an empty choice. An editor wanting another start value overwrites this
    // after the call, as the manufacturer's type does.
    f.addDefault = QString();
    return f;
}

// A binding ties a database column to a field number, counted from 1 with the key as field 1, and
// to the function that turns the entered value into the stored one.
Binding text(const QString& column, int field) { return {column, field, AsText}; }
Binding flag(const QString& column, int field) { return {column, field, AsFlag}; }
// For a column that stores a number while the dialog shows a name. The list is fetched again at
// each conversion, and the row builders turn the number back into a name with NameAt; both sides
// must use the same list or a row would show another name than the one chosen.
Binding numberIn(const QString& column, int field, std::function<QStringList()> list) {
    return {column, field, [list](const QVariant& v) -> QVariant { return NumberOf(list(), KorvaneFunctions::CStr(v)); }};
}

// A stop box when the query counts at least one row using the key.
std::function<std::optional<Refusal>(const Row&)> usedBy(QStringList sqls, QString message) {
    // The queries and the message are captured by value, since the returned function is kept in
    // the table long after the builder's arguments are gone.
    return [sqls, message](const Row& row) -> std::optional<Refusal> {
        // Takes the key from cell 0, so this guard suits only editors whose first column is the
        // key. The quantity codes show the code there and keep their key in the tag, so they could
        // not use it as it stands.
        const qint32 key = KorvaneFunctions::CLng(row.cells.value(0));
        // The queries run in order and the first one that finds a row ends the search. Each must
        // contain exactly one placeholder, for the key.
        for (const QString& sql : sqls)
            if (KorvaneData::GetCount(sql, {key}) > 0) return Refusal{Refusal::StopBox, message};
        // No refusal: no query found a use, so the guard raises no objection to the deletion.
        return std::nullopt;
    };
}

// Headers are decoded as UTF-8 because several carry accents, such as "Catégorie"; a Latin-1
// reading would garble them. The order must match the cells that the editor's row function
// produces.
QList<Column> columns(std::initializer_list<std::pair<const char*, double>> list) {
    QList<Column> out;
    for (const auto& [header, width] : list) out << Column{QString::fromUtf8(header), width};
    return out;
}

// The simplest editor, and a good model for a new one: a key and one text, with cell 0 and field 1
// for idcompo, cell 1 and field 2 for nomcompo.
RefTable compo() {
    RefTable t;
    t.form = "FrmCompo", t.caption = "Composants", t.list = "LstCompo", t.table = "compo", t.key = "idcompo";
    t.listSql = "SELECT * FROM compo ORDER BY idcompo";
    t.columns = columns({{"ID", 21}, {"Composant", 159}});
    t.row = [](const KorvaneData::RecordSet& rs) { return makeRow({text(rs, "idcompo"), text(rs, "nomcompo")}); };
    t.fields = {keyField(), textField("Nom du composant", 100, "noempty", 1)};
    t.required = {2};
    t.bindings = {text("nomcompo", 2)};
    t.added = "Composant ajouté !", t.changed = "Composant modifié !", t.deleted = "Composant supprimé !";
    // A dated version's lines are uses too: applied at a receipt, they become the card's.
    t.guard = usedBy({"SELECT COUNT(*) FROM mp_compo WHERE idcompo = ?", "SELECT COUNT(*) FROM mp_compo_version WHERE idcompo = ?"},
                     "Ce composant est déjà utilisé par une ou plusieurs matières premières. Vous ne pouvez pas le "
                     "supprimer.");
    t.deleteSql = {"DELETE FROM compo WHERE idcompo = ?"};
    return t;
}

// Differs from the others in that the user types the key when adding, one depot is marked as the
// default, and the deletion guard reports how many rows use the depot in each table.
RefTable depot() {
    RefTable t;
    t.form = "FrmDepot", t.caption = "Dépôts", t.list = "LstDepots", t.table = "depot", t.key = "iddepot";
    // The LEFT JOIN keeps depots that have no manufacturer, or whose manufacturer is not found. An
    // inner join would drop them from the list, and they could no longer be edited there.
    t.listSql =
        "SELECT depot.*, fabricant.nomfabricant FROM depot LEFT JOIN fabricant ON depot.idfabricant = "
        "fabricant.idfabricant ORDER BY iddepot";
    t.columns = columns({{"ID", 11.91},
                         {"Nom", 29.10},
                         {"Couleur", 26.46},
                         {"Modèle étiquette", 26.46},
                         {"Préfixe", 21.17},
                         {"Fabricant", 21.17},
                         {"Mode fab", 18.52},
                         {"Cell. stocks", 26.46},
                         {"Par défaut", 19.84}});
    // Other windows draw changed colours from their next refill.
    t.beforeList = [] { KorvaneData::ClearDepotColors(); };
    t.row = [](const KorvaneData::RecordSet& rs) {
        const qint32 id = KorvaneFunctions::CLng(rs.Field("iddepot"));
        const bool byDefault = id == DefaultDepot();
        // A null manufacturer becomes 0, and 0 leaves the manufacturer cell empty below instead of
        // reading a name that the join did not find.
        const qint32 maker = rs.Field("idfabricant").isNull() ? 0 : KorvaneFunctions::CLng(rs.Field("idfabricant"));
        Row r = makeRow({text(rs, "iddepot"), text(rs, "nomdepot"), NameAt(FillColours(), rs.Field("couleurdepot")),
               text(rs, "modeledepot"), text(rs, "prefixedepot"), maker ? text(rs, "nomfabricant") : QString(),
               text(rs, "typefab"), text(rs, "cellules"), byDefault ? QStringLiteral("oui") : QString()});
        // Bold is more than looks here: the guard below reads it to recognise the default depot.
        // Making another row bold for display would also block its deletion.
        r.bold = byDefault;
        // Keeps the numeric key beside the cells; the guard binds it in its counts.
        r.iddepot = id;
        return r;
    };
    // The key can be typed on an add and is read-only on a change, so existing references to a
    // depot keep their number. Two numeric characters at most means 99 is the highest key.
    Field id = keyField();
    id.type = Text, id.changeType = ReadOnly, id.maxLength = 2, id.flags = "numeric positive";
    t.fields = {id,
                textField("Nom", 30, "noempty", 1),
                listField("Couleur", 50, "noempty mustexist", FillColours, 2),
                listField("Modèle d'étiquette", 30, "noempty mustexist", KorvaneData::GetEtiList, 3),
                textField("Préfixe", 32, "", 4),
                listField("Fabricant", 32, "noempty mustexist", KorvaneData::GetFabricantList, 5),
                listField("Mode fab", 32, "mustexist",
                          [] { return QStringList{QString(), QStringLiteral("Quiverton"), QStringLiteral("Pyxolde")}; },
                          6),
                textField("Cellules", 255, "", 7)};
    // Field 1 is listed here, unlike in the other editors, because the key is an entry of the
    // user's.
    t.required = {1, 2, 3, 4};
    // Goes with the typed key: the bindings below start at field 2 and do not cover iddepot, so
    // the insert has to be told to write it.
    t.insertWritesKey = true;
    t.addFocus = 1;
    t.bindings = {text("nomdepot", 2),
                  {"couleurdepot", 3, [](const QVariant& v) -> QVariant {
                       // The colour is stored as its number in FillColours, converted to an
                       // integer; the row function does the reverse with NameAt.
                       return NumberOf(FillColours(), KorvaneFunctions::CStr(v)).toInt();
                   }},
                  text("modeledepot", 4),
                  text("prefixedepot", 5),
                  {"idfabricant", 6, [](const QVariant& v) -> QVariant {
                       // The dialog offers manufacturer names, while the depot row stores the
                       // manufacturer's key, so the chosen name is looked up when the value is
                       // converted.
                       return KorvaneData::GetFabricantID(KorvaneFunctions::CStr(v));
                   }},
                  text("typefab", 7),
                  text("cellules", 8)};
    t.added = "Dépôt ajouté !", t.changed = "Dépôt modifié !", t.deleted = "Dépôt supprimé !";
    // Checks the default depot first, which needs no query, and answers with a status message.
    // Otherwise it counts the uses and answers with a stop box if there are some.
    t.guard = [](const Row& row) -> std::optional<Refusal> {
        if (row.bold) return Refusal{Refusal::Status, QStringLiteral("Vous ne pouvez pas supprimer le dépôt par défaut.")};
        // Table name and label for each kind of use. The names are pasted into the SQL because a
        // placeholder cannot stand for a table name, so they must remain fixed words from this
        // array; the depot key itself is bound. A new table with an iddepot column needs an entry
        // here to block the deletion.
        static const std::pair<const char*, const char*> uses[] = {
            {"commande_produit", " produit(s) commandé(s)"}, {"fab", " fabrication(s)"},
            {"preplanning", " préplanning(s)"},              {"planning", " planning(s)"},
            {"stock_depot", " matière(s) première(s)"},      {"formule_depot", " formule(s)"}};
        // Unlike usedBy, this goes through the whole array so that the user sees the full extent
        // of the uses in one message.
        QString lines;
        for (const auto& [table, label] : uses) {
            const qint32 n = KorvaneData::GetCount(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE iddepot = ?").arg(QLatin1String(table)), {row.iddepot});
            // The labels begin with a space, which separates them from the count. A depot with 3
            // planning rows and 2 formulas gives "- 3 planning(s)" and "- 2 formule(s)", one per
            // line; tables with no use are left out.
            if (n > 0) lines += QStringLiteral("- %1%2\n").arg(n).arg(QString::fromUtf8(label));
        }
        // No line was added, so no table uses the depot and nothing is refused.
        if (lines.isEmpty()) return std::nullopt;
        return Refusal{Refusal::StopBox, QStringLiteral("Ce dépôt est utilisé par :\n") + lines +
                                             QStringLiteral("\nVous ne pouvez pas le supprimer.")};
    };
    t.deleteSql = {"DELETE FROM depot WHERE iddepot = ?"};
    // Returns false when no row is selected and true once the default has changed. The bold type
    // and the "oui" cell are worked out from DefaultDepot while the rows are built, so rows
    // already shown do not follow the change by themselves.
    t.extraButtons = {{"BtnParDefaut", "Par &défaut", [](const Row* selected) {
                           if (!selected) return false;
                           SetDefaultDepot(selected->cells.value(0));
                           return true;
                       }}};
    return t;
}

// The category is stored as a number and shown by name, and the heading is a long text over
// several lines. The guard also counts the lines of dated versions, as for the components.
RefTable val() {
    RefTable t;
    t.form = "FrmVal", t.caption = "Valeurs nutritionnelles", t.list = "LstValeurs", t.table = "val", t.key = "idval";
    t.listSql = "SELECT * FROM val ORDER BY idval";
    t.columns = columns(
        {{"ID", 12}, {"Nom", 25}, {"Texte", 62}, {"Catégorie", 26}, {"Afficher", 14}, {"En-tête", 26}});
    t.row = [](const KorvaneData::RecordSet& rs) {
        return makeRow({text(rs, "idval"), text(rs, "diminutifval"), text(rs, "nomval"),
                    NameAt(RawMaterials::FillValCategories(), rs.Field("catval")), OuiNon(rs.Field("afficherval")),
                    text(rs, "enteteval")});
    };
    // Built apart from the list because textField makes a single-line entry; the type and the
    // number of lines for a change are then replaced.
    Field header = textField("En-tête/mentions", 4000, "", 5);
    header.type = MultiLine, header.changeLines = 6;
    t.fields = {keyField(),
                textField("Nom", 20, "noempty", 1),
                textField("Texte (cf. aide)", 255, "", 2),
                listField("Catégorie", 50, "noempty mustexist", RawMaterials::FillValCategories, 3),
                checkField("Afficher", true, 4),
                header};
    // The text carries no flag: an empty one closes the dialog and adds nothing.
    t.required = {2, 3, 4};
    t.bindings = {text("diminutifval", 2), text("nomval", 3), numberIn("catval", 4, RawMaterials::FillValCategories),
                  flag("afficherval", 5), text("enteteval", 6)};
    t.added = "Valeur ajoutée !", t.changed = "Valeur modifiée !", t.deleted = "Valeur supprimée !";
    t.guard = usedBy({"SELECT COUNT(*) FROM mp_val WHERE idval = ?", "SELECT COUNT(*) FROM mp_val_version WHERE idval = ?"},
                     "Cette valeur est déjà utilisée par une ou plusieurs matières premières. Vous ne pouvez pas la "
                     "supprimer.");
    t.deleteSql = {"DELETE FROM val WHERE idval = ?"};
    t.extraButtons = {{"BtnImprimer", "&Imprimer", [](const Row*) {
                           RawMaterials::ImprimerListeVal(QStringLiteral("A"),
                                                             QStringLiteral("Liste des valeurs nutritionnelles"),
                                                             QStringLiteral("SELECT * FROM val;"));
                           // Printing alters no row, hence false, where the depot's button returns
                           // true after changing the default.
                           return false;
                       }}};
    t.closeFirstInTabs = false;
    return t;
}

// Rows are sorted by upper limit rather than by key, so the bands read from the smallest quantity
// up whatever order they were entered in.
RefTable tolerance() {
    RefTable t;
    t.form = "FrmTolerance", t.caption = "Tolérances de fabrication", t.list = "LstTolerance";
    t.table = "tolerance", t.key = "idtolerance";
    t.listSql = "SELECT * FROM tolerance ORDER BY quantitesup";
    t.columns = columns({{"ID", 12}, {"Limite supérieure", 32}, {"Variation -", 32}, {"Variation +", 32}});
    t.row = [](const KorvaneData::RecordSet& rs) {
        return makeRow({text(rs, "idtolerance"), text(rs, "quantitesup"), text(rs, "variationinf"),
                    text(rs, "variationsup")});
    };
    // The three quantities share the same flags, so an edit here changes what is accepted in each
    // of them.
    const QString number = QStringLiteral("numeric noempty positive");
    t.fields = {keyField(), textField("Limite supérieure", 6, number, 1), textField("Variation inférieure", 6, number, 2),
                textField("Variation supérieure", 6, number, 3)};
    t.required = {2, 3, 4};
    // Typed with either mark, stored as whole kilograms, by the add and the change alike.
    t.bindings = {AsWhole("quantitesup", 2), AsWhole("variationinf", 3), AsWhole("variationsup", 4)};
    t.added = "Tolérance ajoutée !", t.changed = "Tolérance modifiée !", t.deleted = "Tolérance supprimée !";
    t.lastRowProtected = false;
    t.deleteSql = {"DELETE FROM tolerance WHERE idtolerance = ?"};
    t.extraButtons = {{"BtnRecalc", "&Recalculer", [](const Row*) {
                           // Manufacturing registers the recalculation; until then the
                           // button says it is not available, as the command word does.
                           if (KorvaneMain::CommandRegistry::has(QLatin1String(KorvaneMain::targets::CalcFabToutesConformes.name)))
                               KorvaneMain::CommandRegistry::call(KorvaneMain::targets::CalcFabToutesConformes);
                           else
                               KorvaneMain::FonctionNonDispo();
                           // Returns false whether or not the recalculation was available: the
                           // tolerance rows themselves are unchanged.
                           return false;
                       }}};
    return t;
}

// The feed-designation texts and the instructions for use differ only by their
// names, the category of the former, and the wording of the use check.
RefTable texts(bool complement) {
    RefTable t;
    // Table and column names are put together from these words. With true, the table is complement
    // and its columns are idcomplement, titrecomplement and textecomplement; with false,
    // modeemploi takes the place of complement throughout.
    const QString table = complement ? "complement" : "modeemploi";
    const QString suffix = complement ? "complement" : "modeemploi";
    t.form = complement ? "FrmComplement" : "FrmModeEmploi";
    t.caption = complement ? "Compléments" : "Modes d'emploi";
    t.list = complement ? "LstComplements" : "LstModesEmploi";
    t.table = table, t.key = "id" + suffix;
    // QString::arg replaces both occurrences of %1, giving for instance "SELECT * FROM modeemploi
    // ORDER BY idmodeemploi".
    t.listSql = QStringLiteral("SELECT * FROM %1 ORDER BY id%1").arg(table);
    t.icon = 16;
    t.columns = complement ? columns({{"ID", 18}, {"Titre", 44}, {"Texte", 120}, {"Catégorie", 35}})
                           : columns({{"ID", 17}, {"Titre", 40}, {"Texte", 147}});
    // The flag and the suffix are captured by value because the function is called after this
    // builder has returned.
    t.row = [complement, suffix](const KorvaneData::RecordSet& rs) {
        Row r = makeRow({KorvaneFunctions::CStr(rs.Field("id" + suffix)), KorvaneFunctions::CStr(rs.Field("titre" + suffix)),
               KorvaneFunctions::CStr(rs.Field("texte" + suffix))});
        // Appended last, so the category is cell 3, the position given to its field below and to
        // the fourth column header.
        if (complement) r.cells << NameAt(ComplementTypes(), rs.Field("typecomplement"));
        return r;
    };
    Field body = textField("Texte", 0, "noempty", 2);
    body.type = MultiLine;
    t.fields = {keyField(), textField("Titre", 30, "noempty", 1), body};
    t.required = {2, 3};
    t.bindings = {text("titre" + suffix, 2), text("texte" + suffix, 3)};
    // The category must be added after the title and the body: it then becomes field 4, the number
    // used in required and in the binding. The instructions for use stop at field 3.
    if (complement) {
        Field category = listField("Catégorie", 50, "noempty mustexist", ComplementTypes, 3);
        category.addFromSelection = true;
        t.fields << category;
        t.required << 4;
        t.bindings << numberIn("typecomplement", 4, ComplementTypes);
    }
    t.added = complement ? "Complément ajouté !" : "Mode d'emploi ajouté !";
    t.changed = complement ? "Complément modifié !" : "Mode d'emploi modifié !";
    t.deleted = complement ? "Complément supprimé !" : "Mode d'emploi supprimé !";
    // Both kinds of text are looked for in formulas and in raw materials, through the id column
    // named after the suffix, for instance idcomplement.
    t.guard = usedBy({QStringLiteral("SELECT COUNT(*) FROM formule WHERE id%1 = ?").arg(suffix),
                      QStringLiteral("SELECT COUNT(*) FROM mp WHERE id%1 = ?").arg(suffix)},
                     complement ? "Ce complément est déjà utilisé par une ou plusieurs formules ou matières "
                                  "premières. Vous ne pouvez pas le supprimer."
                                : "Ce mode d'emploi est déjà utilisé par une ou plusieurs formules. Vous ne pouvez "
                                  "pas le supprimer.");
    t.deleteSql = {QStringLiteral("DELETE FROM %1 WHERE id%1 = ?").arg(table)};
    return t;
}

// Listed by priority, so the most urgent family, priority 1, comes first and the order shown
// follows the numbers entered.
RefTable batchFamilies() {
    RefTable t;
    t.form = "FrmFabFamille", t.caption = "Familles de fabrication", t.list = "LstFabFamilles";
    t.table = "fab_famille", t.key = "idfabfamille";
    t.listSql = "SELECT * FROM fab_famille ORDER BY priorite";
    t.columns = columns({{"ID", 12}, {"Nom", 79}, {"Priorité", 26}});
    t.row = [](const KorvaneData::RecordSet& rs) {
        return makeRow({text(rs, "idfabfamille"), text(rs, "nomfamille"), text(rs, "priorite")});
    };
    Field priority = textField("Priorité (1 = plus prioritaire)", 10, "noempty numeric positive", 2);
    // The shorter label is for the change dialog; the hint about 1 being the highest stays on the
    // add.
    priority.changeLabel = "Priorité";
    t.fields = {keyField(), textField("Nom", 64, "noempty", 1), priority};
    t.required = {2, 3};
    t.bindings = {text("nomfamille", 2), AsWhole("priorite", 3)};
    t.added = "Famille de fabrication ajoutée !", t.changed = "Famille de fabrication modifiée !";
    t.deleted = "Famille de fabrication supprimée !";
    // Asks the same question whatever the row holds. No guard is set in this editor, so uses of
    // the family are not looked up here.
    t.confirm = [](const Row&) {
        return std::optional<Question>(
            {QStringLiteral("Etes-vous sûr(e) de vouloir supprimer cette famille de fabrication ?"),
             QStringLiteral("Supprimer"), true});
    };
    t.deleteSql = {"DELETE FROM fab_famille WHERE idfabfamille = ?"};
    t.listerPropagates = false;
    return t;
}

// The list shows the code and the quantity but not the key. Changes are switched off, so a code is
// corrected by deleting it and adding it again.
RefTable quantityCodes() {
    RefTable t;
    t.form = "FrmFormuleCodeQuantite", t.caption = "Codes quantité pour EAN-13", t.list = "LstCodes";
    t.table = "formule_code_quantite", t.key = "idformulecodequantite";
    t.listSql = "SELECT * FROM formule_code_quantite ORDER BY code";
    t.columns = columns({{"Code", 26}, {"Quantité", 53}});
    t.row = [](const KorvaneData::RecordSet& rs) {
        Row r = makeRow({text(rs, "code"), text(rs, "quantite")});
        // The key has no cell of its own, so it travels in the tag for the deletion.
        r.tag = KorvaneFunctions::CLng(rs.Field("idformulecodequantite"));
        return r;
    };
    // The -1 ties these two fields to no list cell, which suits an editor that adds and deletes
    // but does not change.
    t.fields = {keyField(), textField("Code", 1, "noempty numeric", -1),
                textField("Quantite", 10, "noempty numeric positive", -1)};
    t.required = {2, 3};
    t.bindings = {text("code", 2), AsWhole("quantite", 3)};
    t.canChange = false;
    t.added = "Code ajouté !", t.deleted = "Code supprimé !";
    t.lastRowProtected = false;
    t.confirm = [](const Row& row) {
        // Cell 0 is the code the user sees, not the database key, which makes it the right thing
        // to name in the question.
        return std::optional<Question>({QStringLiteral("Supprimer le code dépôt ") + row.cells.value(0) +
                                            QStringLiteral(" ?"),
                                        QStringLiteral("Suppression"), false});
    };
    t.deleteSql = {"DELETE FROM formule_code_quantite WHERE idformulecodequantite = ?"};
    // Makes the deletion bind the tag as its key. Cell 0 holds the code, and using it instead
    // could delete another row whose key happens to equal that code.
    t.deleteByTag = true;
    return t;
}

// Two checks stand in the way of a deletion: the fixed default manufacturer, then the uses by raw
// materials and depots.
RefTable fabricant() {
    RefTable t;
    t.form = "FrmFabricant", t.caption = "Fabricants", t.list = "LstFabricants";
    t.table = "fabricant", t.key = "idfabricant";
    t.listSql = "SELECT * FROM fabricant ORDER BY idfabricant";
    t.columns = columns({{"ID", 11.91}, {"Numéro d'enregistrement", 42.33}, {"Nom", 36.78}, {"Type", 26.46}});
    t.row = [](const KorvaneData::RecordSet& rs) {
        return makeRow({text(rs, "idfabricant"), text(rs, "nofabricant"), text(rs, "nomfabricant"),
                    NameAt(FabricantTypes(), rs.Field("typefabricant"))});
    };
    Field type = listField("Type", 30, "noempty mustexist", FabricantTypes, 3);
    // Replaces the empty start value set by listField. The field is flagged mustexist, so this
    // text has to remain one of the names in FabricantTypes.
    type.addDefault = QStringLiteral("enregistrement");
    t.fields = {keyField(), textField("Numéro d'enregistrement", 20, "noempty", 1), textField("Nom", 30, "noempty", 2),
                type};
    t.required = {2, 3, 4};
    t.bindings = {text("nofabricant", 2), text("nomfabricant", 3), numberIn("typefabricant", 4, FabricantTypes)};
    t.added = "Fabricant ajouté !", t.changed = "Fabricant modifié !", t.deleted = "Fabricant supprimé !";
    // Raw materials and depots would be left pointing at a manufacturer that is gone.
    const auto used = usedBy({"SELECT COUNT(*) FROM mp WHERE idfabricant = ?",
                              "SELECT COUNT(*) FROM depot WHERE idfabricant = ?"},
                             "Ce fabricant est utilisé par une ou plusieurs matières premières ou dépôts. Vous ne "
                             "pouvez pas le supprimer.");
    // Wraps the usual use check, captured by value, behind one more rule. Key 1 is refused with a
    // status message before a query runs; other keys go on to the two counts.
    t.guard = [used](const Row& row) -> std::optional<Refusal> {
        if (KorvaneFunctions::CLng(row.cells.value(0)) == 1)
            return Refusal{Refusal::Status, QStringLiteral("Vous ne pouvez pas supprimer le fabricant par défaut.")};
        return used(row);
    };
    t.confirm = [](const Row&) {
        return std::optional<Question>(
            {QStringLiteral("Etes-vous sûr(e) de vouloir supprimer ce fabricant ?"), QStringLiteral("Supprimer"), true});
    };
    t.deleteSql = {"DELETE FROM fabricant WHERE idfabricant = ?"};
    t.listerPropagates = false;
    return t;
}

// Besides the flags on single fields, this editor checks two of them against each other: the
// number of compartments and the list of capacities.
RefTable camion() {
    RefTable t;
    t.form = "FrmCamion", t.caption = "Camions", t.list = "LstCamions", t.table = "camion", t.key = "idcamion";
    t.listSql = "SELECT * FROM camion ORDER BY idcamion";
    t.columns = columns({{"ID", 11.91},
                         {"Nom / Immatriculation", 37.84},
                         {"Cases", 13.23},
                         {"Capacités", 42.33},
                         {"Vidange int.", 19.84},
                         {"Afficher", 16.93}});
    t.row = [](const KorvaneData::RecordSet& rs) {
        Row r = makeRow({text(rs, "idcamion"), text(rs, "nomcamion"), text(rs, "nbcases"), text(rs, "capacites"),
               OuiNon(rs.Field("vidangeintegrale")), OuiNon(rs.Field("affichercamion"))});
        // Trucks that are displayed stand out in bold. The test compares the column's text with
        // "1", so it relies on the flag being stored as 1.
        r.bold = text(rs, "affichercamion") == QStringLiteral("1");
        return r;
    };
    t.fields = {keyField(),
                textField("Nom / Immatrication", 20, "noempty", 1),
                textField("Nb cases", 3, "noempty numeric positive", 2),
                textField("Capacités en kg (ex. 12000,12000)", 50, "noempty", 3),
                checkField("Équipé pour vidange intégrale", false, 4),
                checkField("Afficher", true, 5)};
    t.required = {2, 3, 4};
    // The trip editor reads one whole number of kg per compartment.
    t.check = [](const QVariantList& values) -> std::optional<FieldRefusal> {
        // A count that is no whole number is refused by its domain on saving.
        const qint32 nbcases = KorvaneFunctions::WholeEntry(KorvaneFunctions::CStr(values.value(2))).value_or(0);
        // Empty parts are kept by split, so "12000," yields "12000" and an empty text, and the
        // count of entries is 2.
        const QStringList entrees = KorvaneFunctions::CStr(values.value(3)).split(QLatin1Char(','));
        const bool entiers = std::all_of(entrees.begin(), entrees.end(), [](const QString& e) { return KorvaneData::CapaciteKg(e).has_value(); });
        // With 2 compartments, "12000,12000" passes: both parts are read as capacities and there
        // are 2 of them. With 3 compartments the same text is refused because 2 is not 3. With a
        // count below 1, two readable capacities pass here whatever their number.
        if (entiers && (nbcases < 1 || entrees.size() == nbcases)) return std::nullopt;
        // Points at field 4, counted from 1, although its value was read at index 3. The message
        // describes the expected form for the count entered.
        return FieldRefusal{4, QStringLiteral("Capacités : indiquez ") + KorvaneData::FormeCapacites(nbcases) + QStringLiteral(".")};
    };
    // The count is converted to a whole number, while the capacities are stored as the text that
    // the check above accepted, commas included.
    t.bindings = {text("nomcamion", 2), AsWhole("nbcases", 3), text("capacites", 4), flag("vidangeintegrale", 5),
                  flag("affichercamion", 6)};
    t.added = "Camion ajouté !", t.changed = "Camion modifié !", t.deleted = "Camion supprimé !";
    t.guard = usedBy({"SELECT COUNT(*) FROM planning WHERE idcamion = ?"},
                     "Ce camion est déjà utilisé par un ou plusieurs plannings. Vous ne pouvez pas le supprimer, "
                     "seulement désactiver son affichage.");
    t.deleteSql = {"DELETE FROM camion WHERE idcamion = ?"};
    return t;
}

// Links to clients and formulas do not forbid a deletion here; they lead to a question, and the
// links are then removed along with the row.
RefTable cdc() {
    RefTable t;
    t.form = "FrmCDC", t.caption = "Cahiers des charges", t.list = "LstCDC", t.table = "cdc", t.key = "idcdc";
    t.listSql = "SELECT * FROM cdc ORDER BY idcdc";
    t.columns = columns({{"ID", 11.91},
                         {"Nom court", 30.43},
                         {"Nom à afficher", 47.62},
                         {"Défaut", 16.93},
                         {"BL ligne", 16.93},
                         {"ID externe", 21.17},
                         {"Vidange camion", 23.81},
                         {"Double échantillon", 27.78}});
    t.row = [](const KorvaneData::RecordSet& rs) {
        return makeRow({text(rs, "idcdc"), text(rs, "titrecdc"), text(rs, "textecdc"), OuiNon(rs.Field("defautcdc")),
                    OuiNon(rs.Field("blligne")), text(rs, "idextcdc"), OuiNon(rs.Field("vidangecamion")),
                    OuiNon(rs.Field("doubleechantillon"))});
    };
    t.fields = {keyField(),
                textField("Nom court", 30, "noempty", 1),
                textField("Nom à afficher", 255, "", 2),
                checkField("Par défaut", false, 3),
                checkField("BL à la ligne", false, 4),
                textField("ID externe", 32, "", 5),
                checkField("Nécessite vidange camion", false, 6),
                checkField("Double échantillon", false, 7)};
    t.required = {2};
    t.bindings = {text("titrecdc", 2), text("textecdc", 3),      flag("defautcdc", 4),        flag("blligne", 5),
                  text("idextcdc", 6), flag("vidangecamion", 7), flag("doubleechantillon", 8)};
    t.added = "Cahier des charges ajouté !", t.changed = "Cahier des charges modifié !";
    t.deleted = "Cahier des charges supprimé !";
    t.lastRowProtected = true;
    // The two counts choose the sentence: both kinds of link, clients alone, or formulas alone.
    // With no link the function returns nothing, so there is no question to put to the user.
    t.confirm = [](const Row& row) -> std::optional<Question> {
        const qint32 key = KorvaneFunctions::CLng(row.cells.value(0));
        const bool clients = KorvaneData::GetCount("SELECT COUNT(*) FROM client_cdc WHERE idcdc = ?", {key}) > 0;
        const bool formules = KorvaneData::GetCount("SELECT COUNT(*) FROM formule_cdc WHERE idcdc = ?", {key}) > 0;
        QString sentence;
        if (clients && formules)
            sentence = QStringLiteral("Il existe des formules et des clients associés à ce cahier des charges.");
        else if (clients)
            sentence = QStringLiteral("Il existe des clients associés à ce cahier des charges.");
        else if (formules)
            sentence = QStringLiteral("Il existe des formules associées à ce cahier des charges.");
        else
            return std::nullopt;
        return Question{sentence + QStringLiteral("\n\nLe supprimer ?"), QString(), true};
    };
    t.refillAfterNo = false;
    // The links go with the cahier des charges, all or nothing.
    t.deleteSql = {"DELETE FROM client_cdc WHERE idcdc = ?", "DELETE FROM formule_cdc WHERE idcdc = ?",
                   "DELETE FROM cdc WHERE idcdc = ?"};
    return t;
}

}  // namespace

const QList<RefTable>& Editors() {
    // Built on the first call and kept until the program ends, so references into the list stay
    // valid. Whatever a builder works out directly is fixed from then on; data that can change has
    // to be read inside the functions it stores.
    static const QList<RefTable> editors = {compo(),          depot(),         val(),         tolerance(),
                                            texts(true),      texts(false),    batchFamilies(),  quantityCodes(),
                                            fabricant(),      camion(),        cdc()};
    return editors;
}

// Compares the form name exactly, including case, and returns a reference into the lasting list,
// which callers may keep.
const RefTable& Editor(const QString& form) {
    for (const RefTable& t : Editors())
        if (t.form == form) return t;
    // An unknown name is a programming error, not a user's mistake. Nothing is returned after this
    // call, so Raise must leave by throwing.
    KorvaneFunctions::Raise(KorvaneFunctions::Err::Internal, QStringLiteral("Éditeur inconnu : ") + form);
}

}  // namespace RawMaterials
