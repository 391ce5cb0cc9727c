#pragma once

#include "help/release_notes.h"

#include <QWidget>

class QVBoxLayout;

// The release notes shipped with the program, one card per release, the newest open.
class VersionHistoryPage : public QWidget {
    Q_OBJECT
public:
    // `resource` is the release-notes file (the shipped one unless a test gives another).
    explicit VersionHistoryPage(const QString& resource = QStringLiteral(":/release_notes.json"),
                                QWidget* parent = nullptr);
    static QWidget* pushed();

private:
    QWidget* card(const Release& release, bool open);
    QVBoxLayout* m_column = nullptr;
};
