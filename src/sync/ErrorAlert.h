#pragma once

#include <QString>
#include <functional>

namespace cutivo {

// The error alert of platform refusals: the window shows it; without one it is only logged.
class ErrorAlert {
public:
    using Presenter = std::function<void(const QString& message)>;
    static void setPresenter(Presenter presenter);
    // Logs "Error Alert: ..." and hands the (looked-up) message to the presenter.
    static void show(const QString& message);
};

} // namespace cutivo
