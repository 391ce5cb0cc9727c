#include "shell/service_freq_row.h"

#include "i18n/globallables.h"

#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"

#include <QEvent>
#include <QPainter>

ServiceFreqRow::ServiceFreqRow(const QString& satelliteName, const QColor& labelColor,
                               const QColor& valueColor, double fontSize, const QFont& baseStyle,
                               QWidget* parent)
    : QWidget(parent)
    , m_labelColor(labelColor)
    , m_valueColor(valueColor)
    , m_fontSize(fontSize)
    , m_baseStyle(baseStyle) {
    setObjectName(QStringLiteral("serviceFreqRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setSatellite(satelliteName);
}

QString shownServiceLabel(const QString& catalogueLabel) {
    // SSTV and SSDV are the same in every language; the others are words.
    static const QList<QPair<QString, LabelKey>> words{{QStringLiteral("Digital:"), LabelKey::typeDigital},
                                                       {QStringLiteral("Weather:"), LabelKey::typeWeather},
                                                       {QStringLiteral("Music:"), LabelKey::typeMusic}};
    for (const auto& [label, key] : words) {
        if (catalogueLabel == label) {
            return labels::tr(key) + QLatin1Char(':');
        }
    }
    return catalogueLabel;
}

void ServiceFreqRow::setSatellite(const QString& satelliteName) {
    m_entries = SatelliteServiceFreqs::getEntries(satelliteName, false);
    for (auto& entry : m_entries) {
        entry.first = shownServiceLabel(entry.first);
    }
    QStringList spoken;
    for (const auto& [label, value] : m_entries) {
        spoken.append(label + QLatin1Char(' ') + value);
    }
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

QFont ServiceFreqRow::labelFont() const {
    QFont font = m_baseStyle;
    font.setPixelSize(qMax(1, qRound(m_fontSize * GlobalData::fontScale)));
    font.setWeight(QFont::Bold);
    return font;
}

QFont ServiceFreqRow::valueFont() const {
    QFont font = labelFont();
    font.setWeight(QFont::Normal);
    return font;
}

QSize ServiceFreqRow::sizeHint() const {
    if (m_entries.isEmpty()) {
        return {0, 0};
    }
    const QFontMetrics label(labelFont());
    const QFontMetrics value(valueFont());
    int widest = 0;
    for (const auto& [name, frequency] : m_entries) {
        widest = qMax(widest,
                      label.horizontalAdvance(name + QLatin1Char(' ')) + value.horizontalAdvance(frequency));
    }
    return {widest * static_cast<int>(m_entries.size()) + 8 * static_cast<int>(m_entries.size()),
            qMax(label.height(), value.height())};
}

QSize ServiceFreqRow::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ServiceFreqRow::paintEvent(QPaintEvent*) {
    if (m_entries.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont bold = labelFont();
    const QFont normal = valueFont();
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics normalMetrics(normal);
    const int count = static_cast<int>(m_entries.size());
    const double slot = static_cast<double>(width()) / count;
    for (int i = 0; i < count; ++i) {
        const QString label = m_entries[i].first + QLatin1Char(' ');
        const QString& value = m_entries[i].second;
        const QRectF cell(slot * i, 0, slot, height());
        const int textWidth = boldMetrics.horizontalAdvance(label) + normalMetrics.horizontalAdvance(value);
        // Centred when it fits, clipped at the cell's edges when it does not.
        const double x = cell.left() + qMax(0.0, (cell.width() - textWidth) / 2.0);
        const double baseline = (height() + boldMetrics.ascent() - boldMetrics.descent()) / 2.0;
        painter.save();
        painter.setClipRect(cell);
        painter.setFont(bold);
        painter.setPen(m_labelColor);
        painter.drawText(QPointF(x, baseline), label);
        painter.setFont(normal);
        painter.setPen(m_valueColor);
        painter.drawText(QPointF(x + boldMetrics.horizontalAdvance(label), baseline), value);
        painter.restore();
    }
}

void ServiceFreqRow::changeEvent(QEvent* event) {
    // The text scale changes through the application font; follow it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
