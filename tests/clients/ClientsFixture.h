#pragma once
// A small clients' site on a fresh database: representatives, clients, and
// the order-line quantities that manufacturing will provide, read here from
// the ordered raw-material quantities (no batches yet).
#include "DbFixture.h"
#include "FakeServices.h"
#include "base/Compat.h"
#include "clients/ClientServices.h"
#include "clients/FrmNoClient.h"
#include "data/SqlRunner.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

namespace qvtest {

// The order-line quantities as manufacturing defines them for a line without
// batches: what was ordered.
class OrderedQuantities final : public Clients::OrderLineQuantities {
public:
    bool Available() const override { return true; }
    qint32 CalcMinerauxProduit(qint32 idproduit) override {
        return KorvaneFunctions::CLng(KorvaneData::GetSum(
            "SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idproduit = ? AND pourcentmp = 0", {idproduit}));
    }
    QList<QPair<qint32, double>> GetQuantitesMPProduit(qint32 idproduit, const QList<qint32>& idmps) override {
        QList<QPair<qint32, double>> out;
        for (qint32 idmp : idmps) {
            const double kg = KorvaneData::GetSum(
                "SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idproduit = ? AND idmp = ?", {idproduit, idmp});
            if (kg != 0) out.append({idmp, kg});
        }
        return out;
    }
};

class ClientsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        // The reserved client 1 and the first representative of a new site
        // would stand in every list and count.
        withoutSeedRows();
        shellServices.statusText = [this](const QString& text, int icon, int) {
            statuses << text;
            icons << icon;
        };
    }
    void commercial(int id, const QString& name, const QString& bl = "BL", const QString& eti = "ETI") {
        insertRow("commercial", {{"idcommercial", id}, {"nomcommercial", name}, {"blcommercial", bl},
                                 {"eticommercial", eti}, {"telcommercial", ""}});
    }
    void client(int id, const QString& no, const QString& name, int idcommercial,
                const QList<std::pair<QString, QVariant>>& extra = {}) {
        QList<std::pair<QString, QVariant>> row{{"idclient", id},           {"noclient", no},
                                                {"nomclient", name},        {"adresse", "1 rue des Blés"},
                                                {"codepostal", "35000"},    {"commune", "Rennes"},
                                                {"idcommercial", idcommercial}, {"itineraire", ""},
                                                {"commentaire", ""}};
        for (const auto& e : extra) {
            bool replaced = false;
            for (auto& r : row)
                if (r.first == e.first) r.second = e.second, replaced = true;
            if (!replaced) row.append(e);
        }
        insertRow("client", row);
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }
    // Scripts the next search-by-name window: notes the text it opened on and
    // whether it had searched it already, then picks the listed client of
    // that number, or closes without a choice when noclient is empty.
    void nextSearch(const QString& noclient, QStringList* opened = nullptr) {
        ui->dialogs.push_back([noclient, opened](QDialog& d) {
            auto& w = static_cast<FrmNoClient&>(d);
            if (opened) *opened << w.TxtNomClient->text() + (w.LstClients->count() > 0 ? "|cherché" : "|non cherché");
            if (noclient.isEmpty()) return w.BtnFermer->click();
            for (int i = 0; i < w.LstClients->count(); ++i) {
                w.LstClients->setCurrentRow(i);
                if (w.TxtNoClient->text() == noclient) return w.BtnOK->click();
            }
            ADD_FAILURE() << noclient.toStdString() << " is not listed";
            w.BtnFermer->click();
        });
    }

    QStringList statuses;
    QList<int> icons;
};

}  // namespace qvtest

namespace qvtest {

// A variable set for the scope of a test, put back at its end.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : m_variable(variable), m_previous(variable) { variable = value; }
    ~ScopedValue() { m_variable = m_previous; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_variable;
    T m_previous;
};

}  // namespace qvtest
