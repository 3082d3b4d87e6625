#pragma once

#include <QJsonObject>

namespace cutivo::platform {

class PlatformServer;
class RequestContext;

// "totalbody/v1/...": total-body photographs and the mole maps placed on them.
class TotalBodyEndpoints {
public:
    explicit TotalBodyEndpoints(PlatformServer& server);
    void install();

private:
    QJsonObject postBodyPartImage(RequestContext& context);

    PlatformServer& server_;
};

} // namespace cutivo::platform
