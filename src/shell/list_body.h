#pragma once

#include <QStackedWidget>

#include <functional>

class MessagePanel;
class QAbstractItemView;
class QAction;
class QMenu;
class QToolButton;

// The body of a list screen: a page shown while the list loads, a message in place of an empty
// list, and then the list's own pages (added with addWidget, in the order of their indexes).
class ListBody : public QStackedWidget {
    Q_OBJECT
public:
    enum Page { loadingPage, messagePage, firstListPage };

    // `indicator` is centred vertically on the loading page, with `alignment` in its row; the
    // message page's title and hint carry `titleName` and `hintName`.
    ListBody(QWidget* indicator, Qt::Alignment alignment, const QString& titleName, const QString& hintName,
             double titleSize, QWidget* parent);

    MessagePanel* messagePanel() const { return m_message; }

private:
    MessagePanel* m_message = nullptr;
};

// The screen's menu in its bar: a flat button that opens the menu at once (its `menu()`).
QToolButton* barMenuButton(const QString& objectName, const QString& menuName, QWidget* parent);

// Adds the action `text`, named `name` for tests and the accessibility tree, running `handler`.
QAction* addNamedAction(QMenu* menu, const QString& text, const char* name, const QObject* context,
                        std::function<void()> handler);

// A list of cards drawn on the screen's own background: no frame, no selection, no editing and
// no horizontal scroll bar. `viewClass` is the view's Qt class, for its style sheet.
void makeCardList(QAbstractItemView* view, const QString& viewClass);
