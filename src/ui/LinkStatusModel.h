#pragma once

#include <QCoreApplication>
#include <QString>

namespace cutivo {

// The main screen's link status badge: whether a phone is linked, who it is, and whether the
// badge is widened with its text or shrunk to its coloured indicator.
class LinkStatusModel {
    Q_DECLARE_TR_FUNCTIONS(LinkStatusModel)

public:
    static constexpr int kServerSocketConnected = 1; // the link server's "a phone is linked"
    static constexpr int kShrinkDelayMs = 5000;
    static constexpr int kExpandedWidth = 400;
    static constexpr int kShrunkWidth = 100;

    enum class Indicator { None, Connected, NotConnected };
    struct State {
        bool visible = true;
        bool expanded = false;
        QString text;
        Indicator indicator = Indicator::None;
    };

    // The link's state changed. Returns true when the phone should be asked for its name.
    bool serverSocketChanged(int serverSocketStatus);
    // The phone reported its name and the e-mail logged in on it.
    void deviceNamed(const QString& deviceName, const QString& phoneUser,
                     const QString& doctorEmail);
    void statusOverride(const QString& text);
    // The shrink timer fired: only the indicator stays.
    void shrink();
    void setVisible(bool visible) { state_.visible = visible; }

    const State& state() const { return state_; }

private:
    State state_;
};

} // namespace cutivo
