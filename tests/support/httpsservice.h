#pragma once

#include "appsettings.h"
#include "localservice.h"
#include "testcertificates.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// The local service over HTTPS, its certificate signed by an authority made for the test that
// nothing trusts until the test names it (LUMORA_EXTRA_CA_CERT), and set as the API's address.
// Start it after the test's TestEnv, which clears the address when it goes.
class HttpsService
{
public:
    // False when the certificates could not be made or the service did not start.
    [[nodiscard]] bool start()
    {
        m_certificates = makeTestCertificates(m_dir.path().toStdString());
        if (m_certificates.caFile.empty()) {
            return false;
        }
        LocalService::Options options;
        options.certFile = m_certificates.certFile;
        options.keyFile = m_certificates.keyFile;
        m_service = std::make_unique<LocalService>(options);
        if (m_service->start() <= 0) {
            return false;
        }
        AppSettings::setApiBaseForTesting(QString::fromStdString(m_service->apiBase()));
        return AppSettings::apiBase().startsWith(QStringLiteral("https://"));
    }

    // The authority's certificate (PEM).
    [[nodiscard]] QString caFile() const { return QString::fromStdString(m_certificates.caFile); }

private:
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    std::unique_ptr<LocalService> m_service;
};
