/*
 * Builds an ApiResponse from a status and a raw body, and reads single keys out of it so that a
 * missing or mistyped one gives a fallback or an invalid QVariant.
 */
#include "apiresponse.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

ApiResponse ApiResponse::fromAnswer(int status, QByteArray body)
{
    ApiResponse response;
    response.status = status;
    response.body = std::move(body);
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        response.jsonOk = true;
        // For the body `[1]` this keeps the array: jsonOk is true, but value() finds no key in it.
        response.json = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    } else {
        // networkError stays false and the status is kept.
        response.errorText = u"the answer is not JSON: "_s + parseError.errorString();
    }
    return response;
}

QString ApiResponse::text(QLatin1StringView key, const QString &fallback) const
{
    const QJsonValue found = value(key);
    return found.isString() ? found.toString() : fallback;
}

QVariant ApiResponse::variant(QLatin1StringView key) const
{
    const QJsonValue found = value(key);
    return found.isNull() || found.isUndefined() ? QVariant() : found.toVariant();
}
