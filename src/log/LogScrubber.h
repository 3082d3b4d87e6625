#pragma once

#include <string>
#include <string_view>

namespace cutivo {

// The last guard before a log line leaves the program: e-mail addresses, calendar dates (birth
// dates) and the query part of addresses (search words, e-mails in parameters) are replaced by
// placeholders. Call sites still name records by kind and id only; this catches what slips
// through, for example in error texts of lower layers that quote a request's address.
class LogScrubber {
public:
    static std::string scrub(std::string_view line);
};

} // namespace cutivo
