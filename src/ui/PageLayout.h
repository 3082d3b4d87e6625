#pragma once

class QPushButton;
class QString;
class QWidget;

namespace cutivo {

// The layout of a simple pushed page: a back button and a title above one body widget.
class PageLayout {
public:
    // Lays out `page` and returns its back button (object name "backButton").
    static QPushButton* install(QWidget* page, const QString& title, QWidget* body);
};

} // namespace cutivo
