#pragma once
// The data layer's services to the shell as the program provides them: the
// connection, the start-up load, the upgrade, the site settings, and what an
// error report carries.
#include "base/Services.h"

namespace KorvaneData {

class DataLayer final : public KorvaneFunctions::DataServices, public KorvaneFunctions::ErrorReportServices {
public:
    bool InitConnect() override;
    void Connect() override;
    void Disconnect() override;
    QString DBName() const override;
    QString DBType() const override;
    qint32 DBVersion() const override;
    void SetLoadPostalCode(bool on) override;
    void SplashLoadData() override;
    void SplashLoadInterf() override;
    void MainLoadSettings() override;
    // The SMS follow-up reads the tick counter itself.
    void MainTimerMax(int tick) override;

    QString WSURL(const QString& path) const override;
    QString DBUser() const override;
};

}  // namespace KorvaneData
