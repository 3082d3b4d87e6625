#pragma once

#include <QJsonObject>

namespace cutivo::platform {

class PlatformServer;
class RequestContext;

// The doctor's practice settings: referral connections and note templates.
class PracticeEndpoints {
public:
    explicit PracticeEndpoints(PlatformServer& server);
    void install();

private:
    QJsonObject referralConnections(RequestContext& context);
    QJsonObject templates(RequestContext& context);

    PlatformServer& server_;
};

} // namespace cutivo::platform
