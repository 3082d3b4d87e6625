#pragma once

#include "bodymap/BodySite.h"

#include <cstdint>

namespace cutivo {

// One body-part button of the selection screen: its tag, its site and how many body-part
// photographs that site has. The count badge views belong to the screen.
struct BodySiteTagMapping {
    std::int64_t bodySiteTag = 0;
    BodySite bodySiteObj;
    std::int64_t imageCount = 0;
};

} // namespace cutivo
