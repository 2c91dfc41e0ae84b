// The program's wiring: every service slot filled, the start-up error when
// one is not, the command registry filled by every subsystem.
#include "FakeServices.h"
#include "app/Wiring.h"
#include "clients/ClientServices.h"
#include "manufacturing/BatchHandOvers.h"
#include "manufacturing/ManufacturingServices.h"
#include "data/DataHooks.h"
#include "shell/CommandRegistry.h"
#include "shell/CommandTables.h"
#include "base/Services.h"

#include <gtest/gtest.h>

namespace {

// A slot that the wiring forgets would be skipped without a word at run time.
TEST(Wiring, FillsEveryServiceSlot) {
    App::app::Wire();
    ASSERT_FALSE(KorvaneFunctions::ServiceSlots().isEmpty());
    for (const KorvaneFunctions::ServiceSlotBase* slot : KorvaneFunctions::ServiceSlots())
        EXPECT_TRUE(slot->filled()) << slot->name().toStdString() << " is installed by no one in app/Wiring.cpp";
    EXPECT_EQ(App::app::WiringError().toStdString(), "");
}

// The message main() prints before refusing to start names every empty slot.
TEST(Wiring, StartUpErrorNamesTheMissingServices) {
    App::app::Wire();
    {
        qvtest::ScopedService noStock(KorvaneData::services::stock, nullptr);
        EXPECT_EQ(App::app::WiringError().toStdString(),
                  "Démarrage impossible : service(s) non installé(s) par le programme : StockServices.");
        qvtest::ScopedService noUpdate(KorvaneFunctions::services::update, nullptr);
        qvtest::ScopedService noData(KorvaneFunctions::services::data, nullptr);
        EXPECT_EQ(KorvaneFunctions::MissingServices().join(' ').toStdString(), "DataServices StockServices UpdateServices");
    }
    EXPECT_EQ(App::app::WiringError().toStdString(), "");
}

// Every target the command tables name (windows, procedures, prefix
// commands) is registered once the program is wired: one left out answers
// "Cette fonction n'est pas disponible." to a word the program offers.
TEST(Wiring, RegistersEveryTargetOfTheCommandTables) {
    KorvaneMain::CommandRegistry::clear();
    App::app::Wire();
    QStringList named;
    for (const KorvaneMain::ExecWord& w : KorvaneMain::ExecWords()) named << w.target;
    for (const KorvaneMain::ExecPrefix& p : KorvaneMain::ExecPrefixes()) named << p.target;
    for (const KorvaneMain::AppWord& w : KorvaneMain::AppWords()) named << w.target << w.command;
    named << KorvaneMain::StatsCommandesCommand;
    named.removeAll(QString());
    named.removeDuplicates();
    ASSERT_FALSE(named.isEmpty());
    for (const QString& name : named)
        EXPECT_TRUE(KorvaneMain::CommandRegistry::has(name)) << name.toStdString() << " is named by a command word but registered by no one";
}

}  // namespace

namespace {

// The client accounts draw on manufacturing's order-line quantities, and the
// order window reaches its command words.
TEST(Wiring, InstallsTheOrdersAndManufacturing) {
    App::app::Wire();
    EXPECT_NE(dynamic_cast<Manufacturing::OrderLineQuantitiesService*>(Clients::services::orderLineQuantities.get()), nullptr);
    EXPECT_TRUE(Clients::services::orderLineQuantities.get()->Available());
    EXPECT_TRUE(KorvaneMain::CommandRegistry::has("FrmCommande"));
}

}  // namespace

namespace {

// The accounting exchanges import clients and export delivery notes; the
// client file and the order statistics reach their command words.
TEST(Wiring, InstallsTheAccountingExchangesAndClientWindows) {
    App::app::Wire();
    EXPECT_TRUE(Clients::services::clientImport.get()->Available());
    EXPECT_TRUE(Manufacturing::services::deliveryNoteExports.get()->Available());
    EXPECT_TRUE(KorvaneMain::CommandRegistry::has("FrmClient"));
    EXPECT_TRUE(KorvaneMain::CommandRegistry::has("FrmCommandeStats"));
}

}  // namespace
