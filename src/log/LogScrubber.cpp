#include "log/LogScrubber.h"

#include <regex>

namespace cutivo {
namespace {

struct Rule {
    std::regex pattern;
    const char* replacement;
};

const Rule* rules(size_t* count) {
    static const Rule table[] = {
        // The query of an address, up to the next space or quote.
        {std::regex(R"((https?://[^\s?"']*)\?[^\s"']*)"), "$1?<query>"},
        {std::regex(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})"), "<e-mail>"},
        // yyyy-mm-dd and dd/mm/yyyy (with - . or / between), alone or starting a date-time.
        {std::regex(R"(\b(19|20)\d\d[-/.](0?[1-9]|1[0-2])[-/.](0?[1-9]|[12]\d|3[01])\b)"),
         "<date>"},
        {std::regex(R"(\b(0?[1-9]|[12]\d|3[01])[-/.](0?[1-9]|1[0-2])[-/.](19|20)\d\d\b)"),
         "<date>"},
    };
    *count = sizeof(table) / sizeof(table[0]);
    return table;
}

} // namespace

std::string LogScrubber::scrub(std::string_view line) {
    std::string text(line);
    size_t count = 0;
    const Rule* table = rules(&count);
    for (size_t i = 0; i < count; ++i) {
        text = std::regex_replace(text, table[i].pattern, table[i].replacement);
    }
    return text;
}

} // namespace cutivo
