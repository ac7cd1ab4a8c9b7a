#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// What came back from one API request.
//
// Three outcomes: the request never got an answer (networkError: refused, cut, timed out, too
// large, bad certificate); an answer arrived but is not JSON (jsonOk false); or a JSON answer
// with some status. The first two are the same failure for most callers: failedLikeNetwork().
struct ApiResponse
{
    // The HTTP status; 0 when no answer arrived.
    int status = 0;
    bool networkError = false;
    // Why the request failed (transport error, time-out, size limit, JSON error); empty otherwise.
    QString errorText;
    // The answer as received (kept for callers that show or log it).
    QByteArray body;
    // The decoded answer: an object or an array; undefined when jsonOk is false.
    QJsonValue json;
    bool jsonOk = false;

    // An answer that arrived whole with this status and body, decoded as JSON (Qt refuses
    // documents nested deeper than 1024 levels). No network involved: the client's decoding,
    // and what tests and the fuzz targets build answers with.
    [[nodiscard]] static ApiResponse fromAnswer(int status, QByteArray body);

    // Never reached the service, or answered with something that is not JSON.
    [[nodiscard]] bool failedLikeNetwork() const { return networkError || !jsonOk; }
    // Status 200 with a JSON answer. No other 2xx status counts.
    [[nodiscard]] bool isOk() const { return !failedLikeNetwork() && status == 200; }
    // The answer object; empty when the answer is an array or not JSON.
    [[nodiscard]] QJsonObject object() const { return json.toObject(); }
    [[nodiscard]] bool isObject() const { return jsonOk && json.isObject(); }
    // A key of the answer object; undefined when absent or the answer is no object.
    [[nodiscard]] QJsonValue value(QLatin1StringView key) const { return json.toObject().value(key); }
    // The envelope's `success` is exactly true.
    [[nodiscard]] bool succeeded() const { return value(QLatin1StringView("success")).toBool(false); }
    // A text key, or the fallback when the key is absent, null or not text.
    [[nodiscard]] QString text(QLatin1StringView key, const QString &fallback = {}) const;
    // A key converted for a result map: absent and null give an invalid QVariant.
    [[nodiscard]] QVariant variant(QLatin1StringView key) const;
};
