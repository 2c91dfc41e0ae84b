#pragma once
// The off-site backup's FTP connection, through libcurl: one login, then the
// uploads and deletions of one backup on the same control connection.
//
// FTPS (explicit TLS, "AUTH TLS", with the server's certificate checked) is
// asked for unless the settings allow plain FTP in so many words: the
// password never crosses the network in clear by default. Every wait is
// bounded by the HTTP timeout of the workstation.
#include <QString>
#include <functional>

namespace Maintenance {

struct FtpSettings {
    QString server;
    int port = 21;
    QString user;
    QString password;
    bool passive = true;
    QString folder;      // FTPPath: where the archives are put
    bool plain = false;  // FTPPlain "1": plain FTP allowed
};

class FtpSession {
public:
    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Connects, logs in and goes to the settings' folder; false with the
    // reason in error() when any of these fails.
    bool Open(const FtpSettings& settings);
    // Uploads the local file in binary mode under that name in the folder.
    // `progress` is told the bytes sent of the whole; false cuts the upload.
    bool Put(const QString& localPath, const QString& remoteName, const std::function<bool(qint64 sent, qint64 total)>& progress = {});
    // Deletes that name from the folder.
    bool Delete(const QString& remoteName);
    // Ends the session (QUIT).
    void Close();
    QString error() const { return m_error; }

    // The address of a name in the folder ("" for the folder itself): the
    // folder as one CWD, an absolute one from the server's root.
    static QString Address(const FtpSettings& settings, const QString& name);

private:
    bool perform();
    void* m_curl = nullptr;
    FtpSettings m_settings;
    QString m_error;
};

}  // namespace Maintenance
