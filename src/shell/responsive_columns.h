#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

// The content of a screen on a desktop window: one column of readable width,
// centred when the window is wider, or two columns side by side once the window
// has room for both. Each section says which column it belongs to when there
// are two; in one column the sections keep the order they were added in.
// Mirrors itself for right-to-left languages like any layout.
class ResponsiveColumns : public QWidget {
    Q_OBJECT
public:
    // Widths in logical pixels: one column is at most `columnMaxWidth` wide;
    // two columns appear from `twoColumnsFrom` pixels of available width on.
    explicit ResponsiveColumns(QWidget* parent = nullptr, int columnMaxWidth = 720,
                               int twoColumnsFrom = 1100);

    enum class Column { first, second };
    void addSection(QWidget* section, Column column);
    // A stretch at the end of each column keeps sections at their natural height.
    void setContentsMargins(int left, int top, int right, int bottom);
    void setSpacing(int spacing);

    bool isSideBySide() const { return m_sideBySide; }
    int columnMaxWidth() const { return m_columnMaxWidth; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);

    struct Section {
        QWidget* widget;
        Column column;
    };
    QList<Section> m_sections;
    QWidget* m_firstHost = nullptr;
    QWidget* m_secondHost = nullptr;
    QVBoxLayout* m_first = nullptr;
    QVBoxLayout* m_second = nullptr;
    QBoxLayout* m_row = nullptr;
    int m_columnMaxWidth;
    int m_twoColumnsFrom;
    bool m_sideBySide = false;
};
