#pragma once

#include <QWidget>

class QLabel;

// A destination that is not built yet: its title and a short note.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& className, const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);

private:
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
};

// A page pushed above the shell: a bar with a back button and a title over a body.
class PushedPage : public QWidget {
    Q_OBJECT
public:
    PushedPage(const QString& className, const QString& title, QWidget* body, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    // Puts `widget` at the trailing end of the bar (a menu button, for example).
    void addBarWidget(QWidget* widget);
    QWidget* body() const { return m_body; }

private:
    QLabel* m_heading = nullptr;
    QWidget* m_bar = nullptr;
    QWidget* m_body = nullptr;
};
