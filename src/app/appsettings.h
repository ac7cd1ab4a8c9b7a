#pragma once

#include <QString>
#include <QUrl>

// Start-time settings. The program has no command line and reads no configuration file;
// everything here comes from the environment, with defaults fixed at build time.
namespace AppSettings
{
// LUMORA_API_BASE, e.g. "https://api.example.com/api/v1"
[[nodiscard]] QString apiBase();
// The API base without its "/api/v1" path: serves server-relative picture paths.
[[nodiscard]] QString apiOrigin();
// LUMORA_SUPPORT_EMAIL and LUMORA_SUPPORT_WEBSITE
[[nodiscard]] QString supportEmail();
[[nodiscard]] QString supportWebsite();
// LUMORA_STATE_DIR: the folder that holds the preference store.
[[nodiscard]] QString stateDir();
[[nodiscard]] bool isStateDirOverridden();
// LUMORA_DOWNLOADS_DIR: where installers are written ("downloads" in the documents folder).
// Empty when neither is known: nothing is downloaded then.
[[nodiscard]] QString downloadsDir();
// LUMORA_EXTRA_CA_CERT: one extra trusted CA certificate (PEM), for a service with its own CA.
[[nodiscard]] QString extraCaCertificate();

// Tests point the program at a service they started themselves.
void setApiBaseForTesting(const QString &base);
// Tests see how the program copes without a documents folder (LUMORA_DOWNLOADS_DIR unset).
void setDocumentsUnavailableForTesting(bool unavailable);
}
