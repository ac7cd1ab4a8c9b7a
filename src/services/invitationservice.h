#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>

// The answer of one invitation operation: success with the service's `data`, or an error text.
// The token check also carries the status and body of the current-account request.
struct InvitationResult
{
    bool success = false;
    QJsonValue data;
    QString error;
    int authStatus = 0;
    QString authResponse;

    // The result as one line for the diagnostics: {success: true, data: {...}} or
    // {success: false, error: ...}. The token check's body is never part of it.
    [[nodiscard]] QString toString() const;
};

// The client of the invitation endpoints. It holds no state: every call reads the stored token.
class InvitationService : public QObject
{
    Q_OBJECT

public:
    explicit InvitationService(QObject *parent = nullptr);

    // GET /invite/stats: {totalInvites, completedInvites, totalVipDays, ...}.
    QCoro::Task<InvitationResult> getInviteStatistics();
    // GET /invite/my: the list of the user's invitations.
    QCoro::Task<InvitationResult> getMyInvitations();
    // POST /invite/create: {inviteUrl, inviteCode, ...}.
    QCoro::Task<InvitationResult> createInvitation();
    // GET /auth/me, to see how the service answers the stored token.
    QCoro::Task<InvitationResult> debugTokenValidation();
};
