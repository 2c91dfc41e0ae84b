// What a column accepts is declared with it (schema.def), and the data layer
// refuses anything else before the engine sees it: the same information on
// every engine, nothing written, nothing logged as an error.
#include "data/Domains.h"

#include "DbFixture.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "data/SqlRunner.h"
#include "data/RecordSet.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "TempEnv.h"

#include <gtest/gtest.h>

using namespace KorvaneData;
namespace schema = KorvaneData::schema;

namespace {

// A column takes values a user types or imports when it holds a number and
// names no row, or when its name says it holds a date, a price, a quantity or
// a percentage as text.
bool typed(const schema::Table& t, const schema::Column& c) {
    if (t.isReference(c.name)) return false;
    if (c.isInteger() || c.type == schema::ColType::Decimal || c.type == schema::ColType::Double ||
        c.type == schema::ColType::Float)
        return true;
    for (const char* prefix : {"date", "prix", "quantite", "pourcent"})
        if (c.isText() && c.name.startsWith(QLatin1String(prefix))) return true;
    return false;
}

TEST(DomainCatalogueTest, EveryTypedColumnHasADomainOrAReason) {
    for (const schema::Table& t : schema::ProjectSchema().tables)
        for (const schema::Column& c : t.columns) {
            const std::string name = (t.name + QLatin1Char('.') + c.name).toStdString();
            if (typed(t, c)) {
                EXPECT_NE(c.domain.kind, schema::Domain::Kind::Undeclared) << name << " takes typed values but has no domain "
                                                                               "(domain ... 'label', or nodomain 'reason')";
            }
            if (c.domain.kind == schema::Domain::Kind::None) {
                EXPECT_FALSE(c.domain.reason.trimmed().isEmpty()) << name;
            } else if (c.domain.kind != schema::Domain::Kind::Undeclared) {
                EXPECT_FALSE(c.domain.label.trimmed().isEmpty()) << name;
            }
        }
}

// A domain that cannot hold is refused where it is written, with its line.
TEST(DomainCatalogueTest, FaultyDeclarationsAreRefused) {
    const char* faulty[] = {
        "table t\n  a int domain size 'A'\nend",                   // no such kind
        "table t\n  a int domain whole 0..\nend",                  // no label
        "table t\n  a varchar(10) domain number 0.. 'A'\nend",     // a number in text: both bounds
        "table t\n  a int domain date 'A'\nend",                   // a date in a number
        "table t\n  a decimal(5,2) domain whole 'A'\nend",         // whole on a decimal
        "table t\n  a int domain whole 5..1 'A'\nend",             // bounds upside down
        "table t\n  a int domain whole 0.. empty 'A'\nend",        // '' in a number column
        "table t\n  a int nodomain\nend",                          // no reason
        "table t\n  a char(8) domain date 'A'\n  b int\n  order (a, b)\nend",  // a pair with no date
    };
    for (const char* text : faulty) {
        try {
            schema::Parse(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const KorvaneFunctions::KvError& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("ligne"))) << e.description().toStdString();
        }
    }
    const schema::Schema s = schema::Parse(QStringLiteral(
        "table t\n  a varchar(10) domain number -5..5.5 empty 'Le A'  # why\n  b char(8) domain date 'B'\n"
        "  c char(8) domain date 'C'\n  d int nodomain 'computed'\n  order (b, c)\nend"));
    const schema::Column& a = s.tables[0].columns[0];
    EXPECT_EQ(a.domain.kind, schema::Domain::Kind::Number);
    EXPECT_EQ(a.domain.min, -5);
    EXPECT_EQ(a.domain.max, 5.5);
    EXPECT_TRUE(a.domain.allowEmpty);
    EXPECT_EQ(a.domain.label, QStringLiteral("Le A"));
    EXPECT_EQ(s.tables[0].columns[3].domain.reason, QStringLiteral("computed"));
    ASSERT_EQ(s.tables[0].ordered.size(), 1);
}

struct WriteCase {
    const char* sql;
    QVariantList params;
    const char* refusal;  // "" when accepted: what the refusal says otherwise
};

// The statements the program sends, whatever their shape: each bound value
// meets its column's domain, and the sentence names the field.
TEST(DomainCheckTest, EveryBoundValueMeetsItsColumnsDomain) {
    const WriteCase cases[] = {
        {"INSERT INTO fab_mp (idfab, pourcentmp) VALUES (?, ?)", {1, 101.0},
         "La valeur « 101 » est refusée : « Pourcentage de la matière première » accepte un nombre de 0 à 100."},
        {"INSERT INTO fab_mp (idfab, pourcentmp) VALUES (?, ?)", {1, -1.0}, "accepte un nombre de 0 à 100."},
        {"INSERT INTO fab_mp (idfab, pourcentmp) VALUES (?, ?)", {1, 100.0}, ""},
        {"INSERT INTO fab_mp (idfab, pourcentmp) VALUES (?, ?), (?, ?)", {1, 20.0, 1, 100.5}, "accepte un nombre de 0 à 100."},
        {"INSERT INTO formule_mp (idformulecompo, idmp, pourcentmp) VALUES (?, ?, ?)", {1, 2, QStringLiteral("abc")},
         "La valeur « abc » est refusée : « Pourcentage de la matière première » accepte un nombre de 0 à 100."},
        // decimal(7,2): 99 999,999 is stored 100 000,00, beyond the column.
        {"UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?", {99999.999, 1},
         "« Prix » accepte un nombre de 0 à 99\u00A0999,99."},
        {"UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?", {100000.0, 1}, "99\u00A0999,99"},
        {"UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?", {1e6, 1}, "99\u00A0999,99"},
        {"UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?", {-250.0, 1}, "99\u00A0999,99"},
        {"UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?", {99999.99, 1}, ""},
        {"UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?", {QVariant(), 1}, ""},
        {"UPDATE commande_produit SET quantitepesee = quantitepesee - ?, prixproduit = ? WHERE idproduit = ?", {5, -1, 1},
         "« Prix »"},
        // A price as typed, in text: the comma is read.
        {"UPDATE contrat_client SET prixcontrat = ?, tonnage = ? WHERE idcontrat = ?", {QStringLiteral("250,50"), 5, 1}, ""},
        {"UPDATE contrat_client SET prixcontrat = ? WHERE idcontrat = ?", {QStringLiteral(""), 1}, ""},
        {"UPDATE contrat_client SET prixcontrat = ? WHERE idcontrat = ?", {QStringLiteral("99999999999999"), 1},
         "« Prix du contrat » accepte un nombre de 0 à 99\u00A0999,99, ou rien."},
        {"UPDATE contrat_client SET prixcontrat = ? WHERE idcontrat = ?", {QStringLiteral("-1"), 1}, "« Prix du contrat »"},
        {"UPDATE contrat_client SET quantitecontrat = ? WHERE idcontrat = ?", {-1, 1},
         "« Quantité du contrat » accepte un nombre entier de 0 à 2\u00A0147\u00A0483\u00A0647."},
        {"UPDATE contrat_client SET quantitecontrat = ? WHERE idcontrat = ?", {99999999999LL, 1}, "« Quantité du contrat »"},
        {"UPDATE contrat_client SET tonnage = ? WHERE idcontrat = ?", {-5, 1}, "« Tonnage »"},
        {"UPDATE contrat_client SET tonnage = ? WHERE idcontrat = ?", {QStringLiteral("1e309"), 1}, "« Tonnage »"},
        {"UPDATE contrat_client SET datedebut = ? WHERE idcontrat = ?", {QStringLiteral("00010101"), 1},
         "« Date de début » accepte une date qui existe, du 01/01/1900 au 31/12/2999, ou rien."},
        {"UPDATE contrat_client SET datedebut = ?, datefin = ? WHERE idcontrat = ?",
         {QStringLiteral("20260301"), QStringLiteral("20260201"), 1},
         "La valeur « 01/02/2026 » est refusée : « Date de fin » accepte une date qui n'est pas avant « Date de début »."},
        {"UPDATE contrat_client SET datedebut = ?, datefin = ? WHERE idcontrat = ?",
         {QStringLiteral("20260301"), QStringLiteral("20260301"), 1}, ""},
        {"UPDATE contrat_client SET datedebut = ?, datefin = ? WHERE idcontrat = ?", {QStringLiteral("20260301"), QStringLiteral(""), 1},
         ""},
        {"INSERT INTO stock_entree (idmp, dateheureentree) VALUES (?, ?)", {1, QStringLiteral("202602311200")},
         "« Date de réception » accepte une date et une heure qui existent"},
        {"INSERT INTO stock_entree (idmp, dateheureentree) VALUES (?, ?)", {1, QStringLiteral("202602281260")}, "« Date de réception »"},
        {"INSERT INTO stock_entree (idmp, dateheureentree) VALUES (?, ?)", {1, QStringLiteral("202602282359")}, ""},
        // A stock operation takes stock out with a negative quantity.
        {"INSERT INTO stock_op (idstockserie, quantiteop, dateheureop) VALUES (?, ?, ?)", {1, -400, QStringLiteral("202602010800")}, ""},
        // A running sum the program computes has no domain.
        {"UPDATE stock_cumul SET quantitecumul = ? WHERE idstockserie = ?", {-5, 1}, ""},
        // A column list left out: the table's own order.
        {"INSERT INTO tolerance VALUES (?, ?, ?, ?)", {1, 1000, -2, 2}, "« Variation inférieure »"},
        // A whole number is never rounded to another: "1,5" was stored 2, "100,01" 100.
        {"UPDATE contrat_client SET quantitecontrat = ? WHERE idcontrat = ?", {QStringLiteral("1,5"), 1},
         "La valeur « 1,5 » est refusée : « Quantité du contrat » accepte un nombre entier"},
        {"UPDATE contrat_client SET quantitecontrat = ? WHERE idcontrat = ?", {QStringLiteral("100,01"), 1}, "« Quantité du contrat »"},
        // One the program computed is rounded as the engines store it.
        {"UPDATE contrat_client SET quantitecontrat = ? WHERE idcontrat = ?", {100.4, 1}, ""},
        {"UPDATE contrat_client SET quantitecontrat = ? WHERE idcontrat = ?", {QStringLiteral("100,0"), 1}, ""},
        {"INSERT INTO fab_famille (nomfamille, priorite) VALUES (?, ?)", {QStringLiteral("A"), 2147483648.0}, "« Priorité »"},
        {"INSERT INTO fab_famille (nomfamille, priorite) VALUES (?, ?)", {QStringLiteral("A"), 32768}, ""},
        // A date refused is shown as typed, not in its stored form.
        {"UPDATE contrat_client SET datedebut = ? WHERE idcontrat = ?", {QStringLiteral("99991231"), 1},
         "La valeur « 31/12/9999 » est refusée : « Date de début »"},
        {"INSERT INTO stock_entree (idmp, dateheureentree) VALUES (?, ?)", {1, QStringLiteral("202602282400")},
         "La valeur « 28/02/2026 24:00 » est refusée : « Date de réception »"},
        // A name is one line, and not blanks only.
        {"INSERT INTO client (nomclient) VALUES (?)", {QStringLiteral("   ")},
         "« Nom du client » accepte un nom d'une seule ligne, sans tabulation, qui ne soit pas fait que d'espaces."},
        {"INSERT INTO client (nomclient) VALUES (?)", {QStringLiteral("A\nB")}, "La valeur « A↵B » est refusée : « Nom du client »"},
        {"UPDATE formule SET nomformule = ? WHERE idformule = ?", {QStringLiteral("A\tB"), 1}, "« Nom de la formule »"},
        {"UPDATE camion SET nomcamion = ? WHERE idcamion = ?", {QStringLiteral("\u00A0"), 1}, "« Nom / Immatriculation »"},
        {"INSERT INTO commercial (nomcommercial) VALUES (?)", {QStringLiteral("Jean\r\n")}, "« Nom du commercial »"},
        {"INSERT INTO echange_mp (nomechangemp) VALUES (?)", {QStringLiteral("\t")}, "« Céréale »"},
        {"INSERT INTO compo (nomcompo) VALUES (?)", {QStringLiteral(" ")}, "« Nom du composant »"},
        {"INSERT INTO depot (nomdepot) VALUES (?)", {QStringLiteral("  ")}, "« Nom du dépôt »"},
        {"INSERT INTO val (nomval) VALUES (?)", {QStringLiteral("Humidité\n")}, "« Nom de la valeur »"},
        {"INSERT INTO mp (nommp) VALUES (?)", {QStringLiteral("Orge\x01")}, "« Nom de la matière première »"},
        {"INSERT INTO client (nomclient) VALUES (?)", {QStringLiteral("  Dupont & fils ")}, ""},
        // A cell is named, or numbered from 1.
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("-5")},
         "« N° de cellule » accepte un nom de cellule d'une seule ligne, ou un numéro de cellule entier à partir de 1, ou rien."},
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("0")}, "« N° de cellule »"},
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("1,5")}, "« N° de cellule »"},
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("  ")}, "« N° de cellule »"},
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("3\t")}, "« N° de cellule »"},
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("12")}, ""},
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("B3")}, ""},
        {"INSERT INTO stock_entree (idmp, nocellule) VALUES (?, ?)", {1, QStringLiteral("")}, ""},
        // Literals and statements that write nothing are the program's own.
        {"UPDATE fab_mp SET pourcentmp = 150 WHERE idfab = ?", {1}, ""},
        {"SELECT * FROM fab_mp WHERE pourcentmp = ?", {150.0}, ""},
    };
    for (const WriteCase& w : cases) {
        QString said;
        try {
            CheckWrite(QString::fromUtf8(w.sql), w.params);
        } catch (const ValueRefused& e) {
            said = e.description();
        }
        const QString expected = QString::fromUtf8(w.refusal);
        if (expected.isEmpty())
            EXPECT_EQ(said.toStdString(), "") << w.sql;
        else
            EXPECT_TRUE(said.contains(expected)) << w.sql << "\n  said: " << said.toStdString() << "\n  expected: " << w.refusal;
    }
}

// A price kept as text was stored as typed ("1e3", "+5", "-0", "1 000"):
// now in one form, whatever was typed, and the other values as given.
TEST(DomainCheckTest, APriceKeptAsTextIsStoredInOneForm) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"1e3", "1000"}, {"+5", "5"}, {"-0", "0"}, {"1 000", "1000"}, {"1\u202F000", "1000"}, {" 12.5 ", "12,50"},
                 {"12,50", "12,50"}, {"250", "250"}, {"0,001", "0"}, {"99999,99", "99999,99"}, {"", ""}};
    for (const auto& c : cases) {
        const QVariantList written = CheckWrite(QStringLiteral("UPDATE contrat_client SET prixcontrat = ?, tonnage = ? WHERE idcontrat = ?"),
                                                {QString::fromUtf8(c.typed), QStringLiteral("5"), 1});
        ASSERT_EQ(written.size(), 3);
        EXPECT_EQ(written[0].toString().toStdString(), c.stored) << c.typed;
        EXPECT_EQ(written[1], QVariant(QStringLiteral("5")));
        EXPECT_EQ(written[2], QVariant(1));
    }
    const QVariantList exchange = CheckWrite(QStringLiteral("INSERT INTO echange_client (idclient, prixechange) VALUES (?, ?)"),
                                             {3, QStringLiteral("+1e2")});
    EXPECT_EQ(exchange.value(1).toString(), QStringLiteral("100"));
}

// A number typed in a window is read as the clerk writes it, and refused
// with the field's label when it is none or too large: no "Erreur n°13" or
// "n°6" for the user's typing.
TEST(DomainCheckTest, TypedNumbersAreReadOrRefusedWithTheirLabel) {
    EXPECT_EQ(TypedNumber("contrat_client", "tonnage", QStringLiteral(" 12 ")), 12);
    EXPECT_EQ(TypedNumber("formule_mp", "pourcentmp", QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(TypedWhole("contrat_client", "quantitecontrat", QStringLiteral("1 000")), 1000);
    for (const char* text : {"abc", "", "1e309", "99999999999", "-1", "12,5,1", "1,5", "0x10", "&H10", ",", "NaN"}) {
        try {
            TypedWhole("contrat_client", "quantitecontrat", QString::fromUtf8(text));
            ADD_FAILURE() << text << " accepted";
        } catch (const ValueRefused& e) {
            EXPECT_EQ(e.field(), QStringLiteral("Quantité du contrat")) << text;
            EXPECT_TRUE(e.accepts().startsWith(QStringLiteral("un nombre entier de 0 à"))) << text;
        }
    }
}

class DomainRefusalTest : public qvtest::DbTest {
protected:
    QString log() const { return QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath())); }

    // The refusal as a user meets it: one information box, nothing logged as
    // an error, no error report waiting.
    void expectOneInformation(const QString& part) {
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_TRUE(ui->boxes[0].text.contains(part)) << ui->boxes[0].text.toStdString();
        EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("Erreur"))) << ui->boxes[0].text.toStdString();
        EXPECT_EQ(log().toStdString(), "");
        EXPECT_TRUE(KorvaneFunctions::PendingErrorReport.isEmpty());
        ui->boxes.clear();
    }
};

// The engines' own limits are never what the user meets: a price beyond the
// column was "Out of range" on MariaDB, "numeric field overflow" on
// PostgreSQL and stored on SQLite; a negative one stored everywhere.
TEST_P(DomainRefusalTest, OutOfDomainIsRefusedBeforeTheEngineOnEveryEngine) {
    insertRow("commande_produit", {{"idproduit", 7}, {"idcommande", 3}, {"prixproduit", 12.5}, {"quantitepesee", 900}});
    for (const QVariant& price : QVariantList{100000.0, 1e6, 99999.999, -250.0, QStringLiteral("abc")}) {
        KorvaneFunctions::Trap("FrmPlannings.BtnOK_Click", KorvaneFunctions::Report, {}, [&] {
            Transaction t;
            Execute("UPDATE commande_produit SET quantitepesee = ? WHERE idproduit = ?", {1000, 7});
            Execute("UPDATE commande_produit SET prixproduit = ? WHERE idproduit = ?", {price, 7});
            t.Commit();
        });
        expectOneInformation(QStringLiteral("« Prix » accepte un nombre de 0 à 99\u00A0999,99."));
        EXPECT_EQ(GetSum("SELECT prixproduit FROM commande_produit WHERE idproduit = 7"), 12.5) << price.toString().toStdString();
        EXPECT_EQ(GetCount("SELECT quantitepesee FROM commande_produit WHERE idproduit = 7"), 900) << "rolled back";
    }
    // Through a record set too.
    KorvaneFunctions::Trap("FrmFabrication.BtnOK_Click", KorvaneFunctions::Report, {}, [&] {
        RecordSet rs = InsertReq("fab_mp");
        rs.SetField("idfab", 1);
        rs.SetField("pourcentmp", -1);
        rs.Update();
    });
    expectOneInformation(QStringLiteral("« Pourcentage de la matière première » accepte un nombre de 0 à 100."));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab_mp"), 0);
}

// A character the site cannot store was "Erreur n°5", logged and reported
// like a program fault: now the same information as any refused value.
TEST_P(DomainRefusalTest, CharacterBeyondTheCodePageIsInformation) {
    const int before = GetCount("SELECT COUNT(*) FROM mp");
    KorvaneFunctions::Trap("FrmMP.BtnOK_Click", KorvaneFunctions::Report, {},
                           [] { Execute("INSERT INTO mp (nommp) VALUES (?)", {QString::fromUtf8("Orge \xF0\x9F\x8C\xBE")}); });
    expectOneInformation(QStringLiteral("Seuls les caractères de l'alphabet latin sont acceptés."));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), before);
}

// An end before its start was refused only when one statement wrote both
// dates: an UPDATE writing one of them stored the other's contradiction. Now
// the rows its WHERE names are read for their other date first, inside a
// transaction or not, one row or several.
TEST_P(DomainRefusalTest, OneDateOfAPairIsCheckedAgainstTheStoredOther) {
    const auto contract = [&](int id, const char* debut, const char* fin) {
        insertRow("contrat_client", {{"idcontrat", id}, {"idclient", 10}, {"idformule", 3}, {"datedebut", debut}, {"datefin", fin}});
    };
    contract(1, "20260301", "20260831");
    contract(2, "20260101", "");
    contract(3, "", "20260601");
    const auto dates = [] {
        QString all;
        for (int id = 1; id <= 3; ++id)
            all += GetStringValue("SELECT datedebut FROM contrat_client WHERE idcontrat = ?", "", {id}) + '-' +
                   GetStringValue("SELECT datefin FROM contrat_client WHERE idcontrat = ?", "", {id}) + ' ';
        return all;
    };
    const char* const fin = "« Date de fin » accepte une date qui n'est pas avant « Date de début »";
    const char* const debut = "« Date de début » accepte une date qui n'est pas après « Date de fin »";
    const struct {
        const char* sql;
        QVariantList params;
        const char* refused;  // nullptr: written
    } cases[] = {
        {"UPDATE contrat_client SET datefin = ? WHERE idcontrat = ?", {QStringLiteral("20260228"), 1}, fin},
        {"UPDATE contrat_client SET datedebut = ? WHERE idcontrat = ?;", {QStringLiteral("20270101"), 1}, debut},
        {"UPDATE contrat_client SET commentairecontrat = ?, datefin = ? WHERE idclient = ? AND idcontrat IN (?, ?)",
         {QStringLiteral("x"), QStringLiteral("20260215"), 10, 1, 3}, fin},
        {"UPDATE contrat_client SET datefin = ?", {QStringLiteral("20260201")}, fin},
        {"UPDATE contrat_client SET datefin = ? WHERE idcontrat = ?", {QStringLiteral("20261231"), 1}, nullptr},
        {"UPDATE contrat_client SET datedebut = ? WHERE idcontrat = ?", {QStringLiteral("20260401"), 1}, nullptr},
        {"UPDATE contrat_client SET datefin = ? WHERE idcontrat = ?", {QStringLiteral("20250101"), 3}, nullptr},
        {"UPDATE contrat_client SET datedebut = ? WHERE idcontrat = ?", {QStringLiteral("20270101"), 2}, nullptr},
        {"UPDATE contrat_client SET datefin = ? WHERE idcontrat = ?", {QStringLiteral(""), 2}, nullptr},
    };
    for (const bool inTransaction : {false, true})
        for (const auto& c : cases) {
            const std::string where = std::string(c.sql) + (inTransaction ? " (in a transaction)" : "");
            const QString before = dates();
            ui->boxes.clear();
            KorvaneFunctions::Trap("FrmContrat.BtnOK_Click", KorvaneFunctions::Report, {}, [&] {
                if (!inTransaction) {
                    Execute(QString::fromLatin1(c.sql), c.params);
                    return;
                }
                Transaction t;
                Execute(QString::fromLatin1(c.sql), c.params);
                t.Commit();
            });
            if (!c.refused) {
                EXPECT_TRUE(ui->boxes.isEmpty()) << where;
                continue;
            }
            expectOneInformation(QString::fromUtf8(c.refused));
            EXPECT_EQ(dates().toStdString(), before.toStdString()) << where;
        }
    EXPECT_EQ(dates().toStdString(), "20260401-20261231 20270101- -20250101 ");
}

// On every engine: a price typed any way is read back in one form; a name
// of blanks or of two lines, a cell below 1, are refused and nothing of the
// save is stored.
TEST_P(DomainRefusalTest, TypedTextsAreStoredInOneFormOrRefusedOnEveryEngine) {
    insertRow("contrat_client", {{"idcontrat", 1}, {"idclient", 10}, {"idformule", 3}, {"prixcontrat", "100"}});
    for (const auto& [typed, stored] : {std::pair{"1e3", "1000"}, std::pair{"+5", "5"}, std::pair{"-0", "0"}, std::pair{"1 000", "1000"},
                                        std::pair{"12.5", "12,50"}}) {
        Execute("UPDATE contrat_client SET prixcontrat = ? WHERE idcontrat = ?", {QString::fromUtf8(typed), 1});
        EXPECT_EQ(GetStringValue("SELECT prixcontrat FROM contrat_client WHERE idcontrat = 1", "").toStdString(), stored) << typed;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    const int clients = GetCount("SELECT COUNT(*) FROM client");
    const int receipts = GetCount("SELECT COUNT(*) FROM stock_entree");
    const struct {
        const char* sql;
        QVariantList params;
        const char* field;
    } refused[] = {
        {"INSERT INTO client (nomclient) VALUES (?)", {QStringLiteral("   ")}, "« Nom du client »"},
        {"INSERT INTO client (nomclient) VALUES (?)", {QStringLiteral("A\nB")}, "« Nom du client »"},
        {"INSERT INTO client (nomclient) VALUES (?)", {QStringLiteral("A\tB")}, "« Nom du client »"},
        {"INSERT INTO stock_entree (idmp, quantitemp, nocellule) VALUES (?, ?, ?)", {1, 500, QStringLiteral("-5")}, "« N° de cellule »"},
        {"INSERT INTO stock_entree (idmp, quantitemp, nocellule) VALUES (?, ?, ?)", {1, 500, QStringLiteral("0")}, "« N° de cellule »"},
        {"INSERT INTO stock_entree (idmp, quantitemp, nocellule) VALUES (?, ?, ?)", {1, QStringLiteral("1,5"), QStringLiteral("2")},
         "« Quantité reçue »"},
    };
    for (const auto& r : refused) {
        KorvaneFunctions::Trap("FrmClient.BtnOK_Click", KorvaneFunctions::Report, {}, [&] {
            Transaction t;
            Execute(QString::fromUtf8(r.sql), r.params);
            t.Commit();
        });
        expectOneInformation(QString::fromUtf8(r.field));
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client"), clients);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree"), receipts);
}

QV_DB_TEST_SUITE(DomainRefusalTest);

}  // namespace
