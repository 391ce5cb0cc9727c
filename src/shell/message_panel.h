#pragma once

#include <QWidget>

class QLabel;

// A centred message in place of a list: an icon, a title and a hint under it.
class MessagePanel : public QWidget {
    Q_OBJECT
public:
    MessagePanel(const QString& titleName, const QString& hintName, double titleSize,
                 QWidget* parent = nullptr);
    QLabel* icon() const { return m_icon; }
    QLabel* title() const { return m_title; }
    QLabel* hint() const { return m_hint; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
};
