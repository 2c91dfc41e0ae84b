/*
 * Forwards the shell's calls on the data services to the free functions and shared variables of
 * the data layer. The object holds no state of its own, so what it returns is the value current at
 * the time of the call.
 */
#include "data/DataLayer.h"

#include "data/AppConfig.h"
#include "data/Connection.h"
#include "data/PostCode.h"
#include "data/SiteSettings.h"
#include "data/SplashLoadData.h"
#include "data/Upgrade.h"

namespace KorvaneData {

// The namespace must be spelled out: inside the class, a bare InitConnect() would find this method
// and call itself forever.
bool DataLayer::InitConnect() { return KorvaneData::InitConnect(); }
void DataLayer::Connect() { KorvaneData::Connect(); }
void DataLayer::Disconnect() { KorvaneData::Disconnect(); }
QString DataLayer::DBName() const { return KorvaneData::DBName; }
QString DataLayer::DBType() const { return KorvaneData::DBType; }
qint32 DataLayer::DBVersion() const { return KorvaneData::DBVersion; }
void DataLayer::SetLoadPostalCode(bool on) { LoadPostalCode = on; }
void DataLayer::SplashLoadData() { KorvaneData::SplashLoadData(); }
void DataLayer::SplashLoadInterf() { KorvaneData::SplashLoadInterf(); }
void DataLayer::MainLoadSettings() { KorvaneData::MainLoadSettings(); }
void DataLayer::MainTimerMax(int) { KorvaneData::MainTimerMax(); }

QString DataLayer::WSURL(const QString& path) const { return WSURLForReports(path); }
QString DataLayer::DBUser() const { return KorvaneData::DBUser; }

}  // namespace KorvaneData
