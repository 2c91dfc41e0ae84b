// Record sets, Execute and the value procedures on every engine.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/Identifiers.h"
#include "data/RecordSetData.h"
#include "data/SqlRunner.h"
#include "base/ErrorHandler.h"

#include <gtest/gtest.h>

using namespace KorvaneData;

namespace {

class RecordSetTest : public qvtest::DbTest {
protected:
    // These tests use mp as a scratch table: start it without its seed row.
    void SetUp() override {
        DbTest::SetUp();
        if (!IsSkipped()) Execute("DELETE FROM mp");
    }
};

// A fresh database carries the schema version and the tables of the description.
TEST_P(RecordSetTest, FreshDatabaseIsAtVersion290) {
    EXPECT_EQ(GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = ?", "?", {"Version"}), "290");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab"), 0);
}

// Reading: by name without regard to case, by position, NULL apart from "", Eof and moves.
TEST_P(RecordSetTest, ReadsRowsByNameAndPosition) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "Orge"}, {"idstockserie", QVariant()}, {"prix", ""}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "Blé"}, {"idstockserie", 7}, {"prix", "12"}});

    RecordSet rs = OpenReq("SELECT idmp, nommp, idstockserie, prix FROM mp ORDER BY idmp");
    ASSERT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.FieldCount(), 4);
    EXPECT_EQ(rs.FieldName(1).toLower(), "nommp");
    EXPECT_EQ(rs.Field("NOMMP").toString(), "Orge");
    EXPECT_TRUE(rs.Field("idstockserie").isNull());
    EXPECT_FALSE(rs.Field("prix").isNull());
    EXPECT_EQ(rs.Field("prix").toString(), "");
    rs.MoveNext();
    EXPECT_EQ(rs.Field(0).toInt(), 2);
    EXPECT_EQ(rs.Field(2).toInt(), 7);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_THROW(rs.Field(0), KorvaneFunctions::KvError);
    EXPECT_THROW(rs.MoveNext(), KorvaneFunctions::KvError);
    rs.MoveFirst();
    EXPECT_EQ(rs.Field("idmp").toInt(), 1);
    EXPECT_THROW(rs.Field("nosuchfield"), KorvaneFunctions::KvError);
    CloseRs(rs);
    EXPECT_FALSE(rs.IsOpen());
}

// Field names without regard to case, as many times a row as a long list
// asks: the first of the same name, whatever the other names' lengths, and
// letters beyond ASCII through Qt's case folding.
TEST(RecordSetNames, FindsFieldsWithoutRegardToCase) {
    auto d = std::make_shared<RecordSet::Data>();
    d->names = {QStringLiteral("nomproduit"), QStringLiteral("idcommande"), QStringLiteral("IDMP"), QStringLiteral("idmp"),
                QStringLiteral("quantité"), QStringLiteral("k")};
    d->rows.append({{0, 1, 2, 3, 4, 5}, {}, {}, false});
    RecordSet rs(d);
    const struct {
        const char* name;
        int position;  // -1: no such field
    } cases[] = {
        {"idcommande", 1}, {"IDCOMMANDE", 1}, {"IdCommande", 1}, {"nomproduit", 0}, {"idmp", 2}, {"iDmP", 2},
        {"quantité", 4},   {"QUANTITÉ", 4},   {"quantite", -1}, {"idcommand", -1}, {"", -1},
        {"\u212a", 5},  // the Kelvin sign folds to k
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const char* utf8 = c.name;
        EXPECT_EQ(rs.HasField(name), c.position != -1) << c.name;
        EXPECT_EQ(rs.HasField(utf8), c.position != -1) << c.name;
        if (c.position == -1) {
            EXPECT_THROW(rs.Field(name), KorvaneFunctions::KvError) << c.name;
            EXPECT_THROW(rs.Field(utf8), KorvaneFunctions::KvError) << c.name;
        } else {
            EXPECT_EQ(rs.Field(name).toInt(), c.position) << c.name;
            EXPECT_EQ(rs.Field(utf8).toInt(), c.position) << c.name;
        }
    }
    try {
        rs.Field("nosuchfield");
        ADD_FAILURE();
    } catch (const KorvaneFunctions::KvError& e) {
        EXPECT_EQ(e.number(), DbErr::FieldNotFound);
        EXPECT_TRUE(e.description().contains(QStringLiteral("nosuchfield")));
    }
}

// A set that keeps some columns: the named ones in the query's order, by
// name without regard to case; a name the query lacks is left out, and the
// others fail to read as any unknown field does.
TEST_P(RecordSetTest, KeepsOnlyTheNamedColumns) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "Orge"}, {"idstockserie", 7}, {"prix", "12"}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "Blé"}, {"idstockserie", QVariant()}, {"prix", ""}});
    const qint64 rows = RowsRead;
    RecordSet rs = OpenReqColumns("SELECT * FROM mp ORDER BY idmp", {}, {"NOMMP", "idmp", "nosuchcolumn"});
    EXPECT_EQ(RowsRead - rows, 2);
    EXPECT_EQ(rs.RecordCount(), 2);
    ASSERT_EQ(rs.FieldCount(), 2);
    EXPECT_EQ(rs.FieldName(0).toLower(), "idmp");
    EXPECT_EQ(rs.Field("nommp").toString(), "Orge");
    EXPECT_THROW(rs.Field("prix"), KorvaneFunctions::KvError);
    rs.MoveNext();
    EXPECT_EQ(rs.Field(0).toInt(), 2);
    EXPECT_EQ(rs.Field(1).toString(), "Blé");
    CloseRs(rs);
}

// SELECT * over a join gives two fields of the same name: the name reads the first.
TEST_P(RecordSetTest, DuplicateNamesReadTheFirst) {
    insertRow("mp", {{"idmp", 3000}, {"nommp", "Maïs"}});
    insertRow("parametre", {{"idparam", 3000}, {"nomparam", "x"}, {"descparam", ""}, {"typeparam", "2"}, {"valeurparam", "v"}});
    RecordSet rs = OpenReq("SELECT p.idparam AS idmp, m.* FROM parametre p INNER JOIN mp m ON m.idmp = p.idparam");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Field("nommp").toString(), "Maïs");
    EXPECT_EQ(rs.FieldName(0).toLower(), "idmp");
    EXPECT_EQ(rs.FieldName(1).toLower(), "idmp");
    EXPECT_EQ(rs.Field("idmp").toInt(), 3000);
    CloseRs(rs);
}

// InsertReq + Update writes one row with bound values; the new key comes back
// both in the field and from GetLastInsertID.
TEST_P(RecordSetTest, InsertReqSavesOneRow) {
    RecordSet rs = InsertReq("mp");
    ASSERT_TRUE(rs.IsOpen());
    rs.SetField("nommp", "L'orge \\ 100% été");
    rs.SetField("afficher", "0");
    rs.Update();
    const qint32 id = GetLastInsertID();
    EXPECT_GT(id, 0);
    EXPECT_EQ(rs.Field("idmp").toInt(), id);
    CloseRs(rs);
    EXPECT_EQ(GetStringValue("SELECT nommp FROM mp WHERE idmp = ?", "", {id}), "L'orge \\ 100% été");
    // Columns left alone take their defaults.
    EXPECT_EQ(GetStringValue("SELECT dlc FROM mp WHERE idmp = ?", "", {id}), "1");
    EXPECT_EQ(GetStringValue("SELECT afficher FROM mp WHERE idmp = ?", "", {id}), "0");
}

// A row of a one-table SELECT saves the fields set, keyed on its original key.
TEST_P(RecordSetTest, UpdateChangesOnlyTheRowAndFieldsSet) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "Orge"}, {"prix", "10"}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "Blé"}, {"prix", "20"}});
    RecordSet rs = OpenReq("SELECT * FROM mp WHERE idmp = ?;", {2});
    rs.SetField("prix", "25");
    rs.SetField("idstockserie", QVariant());
    rs.Update();
    CloseRs(rs);
    EXPECT_EQ(GetStringValue("SELECT prix FROM mp WHERE idmp = 2", ""), "25");
    EXPECT_EQ(GetStringValue("SELECT prix FROM mp WHERE idmp = 1", ""), "10");
    EXPECT_EQ(GetStringValue("SELECT nommp FROM mp WHERE idmp = 2", ""), "Blé");

    // A join cannot be saved through.
    RecordSet joined = OpenReq("SELECT m.prix FROM mp m INNER JOIN mp n ON n.idmp = m.idmp");
    joined.SetField("prix", "1");
    EXPECT_THROW(joined.Update(), KorvaneFunctions::KvError);
    CloseRs(joined);
}

// Execute counts the rows it changed and raises the driver's error without any box.
TEST_P(RecordSetTest, ExecuteCountsRowsAndRaisesPlainly) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "a"}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "b"}});
    EXPECT_EQ(Execute("UPDATE mp SET prix = ? WHERE idmp > ?", {"5", 0}), 2);
    EXPECT_EQ(Execute("DELETE FROM mp WHERE idmp = ?", {2}), 1);
    try {
        Execute("UPDATE nosuchtable SET x = 1");
        ADD_FAILURE() << "no error";
    } catch (const KorvaneFunctions::KvError& e) {
        EXPECT_NE(e.number(), KorvaneFunctions::Err::PassUpMarker);
        EXPECT_FALSE(e.description().isEmpty());
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(KorvaneFunctions::LastErrorNumber, 0);
}

// The connection's option value keeps the ODBC driver's "found rows" flag (2):
// with it MariaDB counts the rows an UPDATE matched, as the other engines always do.
TEST_P(RecordSetTest, FoundRowsOption) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "a"}, {"prix", "5"}});
    EXPECT_EQ(Execute("UPDATE mp SET prix = ? WHERE idmp = 1", {"5"}), kind() == qvtest::DbKind::MariaDB ? 0 : 1);
    DBOption = "3";
    Connect();
    EXPECT_EQ(Execute("UPDATE mp SET prix = ? WHERE idmp = 1", {"5"}), 1);
}

// The value procedures, with the edge cases callers rely on.
TEST_P(RecordSetTest, ValueProcedures) {
    insertRow("mp", {{"idmp", 3}, {"nommp", "O'Neil"}, {"densite", 1.5}});
    insertRow("mp", {{"idmp", 5}, {"nommp", "x"}, {"idstockserie", QVariant()}, {"densite", 2.5}});
    insertRow("mp", {{"idmp", 7}, {"nommp", "y"}, {"idstockserie", 7}});

    EXPECT_EQ(GetField("mp", "nommp", "idmp", 3, "def").toString(), "O'Neil");
    EXPECT_EQ(GetField("mp", "idmp", "nommp", "O'Neil", 0).toInt(), 3);
    EXPECT_EQ(GetField("mp", "nommp", "idmp", 99, "def").toString(), "def");
    EXPECT_TRUE(GetField("mp", "idstockserie", "idmp", 5, 0).isNull());

    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE idmp > 100"), 0);
    EXPECT_EQ(GetCount("SELECT MAX(idstockserie) FROM mp WHERE idmp = 5"), 0);
    EXPECT_EQ(GetCount("SELECT densite FROM mp WHERE idmp = 3"), 2);  // 1.5 → 2
    EXPECT_EQ(GetCount("SELECT densite FROM mp WHERE idmp = 5"), 2);  // 2.5 → 2 (half to even)
    EXPECT_DOUBLE_EQ(GetSum("SELECT SUM(densite) FROM mp WHERE idmp IN (3, 5)"), 4.0);
    EXPECT_DOUBLE_EQ(GetSum("SELECT SUM(densite) FROM mp WHERE idmp > 100"), 0.0);
    EXPECT_EQ(GetStringValue("SELECT nommp FROM mp WHERE idmp = 99", "aucun"), "aucun");
    EXPECT_EQ(GetStringValue("SELECT idstockserie FROM mp WHERE idmp = 5", "nul"), "nul");

    EXPECT_EQ(GetInList("SELECT idstockserie FROM mp ORDER BY idmp"), "7");
    EXPECT_EQ(GetInList("SELECT idmp FROM mp WHERE idmp > 100"), "NULL");
    EXPECT_EQ(GetInList("SELECT nommp FROM mp WHERE idmp = 3"), dialect().quoteText("O'Neil"));

    const QVariantList none = ListFromReq("SELECT nommp FROM mp WHERE idmp > 100");
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].toString(), "");
    const QVariantList names = ListFromReq("SELECT nommp FROM mp ORDER BY idmp");
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[2].toString(), "y");

    // Table and field names are checked before they reach SQL.
    KorvaneFunctions::TrapErrors = true;
    EXPECT_THROW(GetField("mp; DROP TABLE mp", "nommp", "idmp", 1, 0), KorvaneFunctions::KvError);
    EXPECT_THROW(GetField("mp", "nommp", "idmp", QVariant(), 0), KorvaneFunctions::KvError);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp"), 3);
}

// GetInList keeps 3 and 7 and skips the NULL between them.
TEST_P(RecordSetTest, InListSkipsNulls) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "a"}, {"idstockserie", 3}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "b"}, {"idstockserie", QVariant()}});
    insertRow("mp", {{"idmp", 3}, {"nommp", "c"}, {"idstockserie", 7}});
    const QString list = GetInList("SELECT idstockserie FROM mp ORDER BY idmp");
    EXPECT_EQ(list, "3,7");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE idstockserie IN (" + list + ")"), 2);
}

// GetInList writes each value as the statement would bind it: whole numbers
// in full (a negative, one beyond a double's exact range), texts quoted, a
// statement's literal list of them given back as read.
TEST_P(RecordSetTest, InListWritesEachValueExactly) {
    insertRow("mp", {{"idmp", 1}, {"nommp", "l'orge"}, {"quantitemp", -5}});
    insertRow("mp", {{"idmp", 2}, {"nommp", "b"}, {"quantitemp", Q_INT64_C(9007199254740993)}});
    insertRow("mp", {{"idmp", 3}, {"nommp", ""}, {"quantitemp", 0}});
    const QString list = GetInList("SELECT quantitemp FROM mp ORDER BY idmp");
    EXPECT_EQ(list, "-5,9007199254740993,0");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE quantitemp IN (" + list + ")"), 3);
    EXPECT_EQ(GetInList("SELECT nommp FROM mp ORDER BY idmp"),
              dialect().quoteText("l'orge") + "," + dialect().quoteText("b") + "," + dialect().quoteText(""));
    EXPECT_EQ(GetInList("SELECT idmp FROM mp WHERE idmp IN (" + GetInList("SELECT idmp FROM mp WHERE idmp > 1 ORDER BY idmp") +
                        ") ORDER BY idmp"),
              "2,3");
}

// CloseRs on a record set that is not open fails under its own name.
TEST_P(RecordSetTest, CloseRsOnClosedRecordSetFails) {
    RecordSet rs;
    EXPECT_THROW(CloseRs(rs), KorvaneFunctions::KvError);
}

QV_DB_TEST_SUITE(RecordSetTest);

}  // namespace
