#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace cutivo {

// Supplies the password every encrypted value is written and read with (the at-rest key).
using AtRestPassword = std::function<std::optional<QString>()>;

} // namespace cutivo
