#include "n2yo/ui/api_hit_counter_bar.h"

#include "core/async.h"
#include "i18n/globallables.h"
#include "n2yo/api_hit_counter.h"
#include "shell/app_style.h"
#include "shell/theme_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr int kTrackWidth = 50;
constexpr int kTrackHeight = 12;
constexpr int kGap = 4;
constexpr double kLabelSize = 14;
} // namespace

ApiHitCounterBar::ApiHitCounterBar(ApiHitCounter* counter, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ApiHitCounterBar"));
    if (counter == nullptr) {
        return;
    }
    connect(counter, &ApiHitCounter::percentageChanged, this, &ApiHitCounterBar::setFraction);
    setFraction(counter->percentage());
    // Publish the stored count once, so the gauge is right from the first frame after a restart.
    QPointer<ApiHitCounterBar> self(this);
    spawn([](QPointer<ApiHitCounterBar> bar, ApiHitCounter* source) -> QCoro::Task<void> {
        const double fraction = co_await source->getHitPercentage();
        if (bar) {
            bar->setFraction(fraction);
        }
    }(self, counter));
}

QColor ApiHitCounterBar::barColor() const {
    if (m_fraction >= 1.0) {
        return Qt::red;
    }
    if (m_fraction >= 0.8) {
        return QColor(0xFF, 0x98, 0x00);
    }
    return QColor(0x4C, 0xAF, 0x50);
}

QSize ApiHitCounterBar::sizeHint() const {
    const QFontMetrics metrics(AppStyle::textFont(kLabelSize, QFont::Bold));
    return {qMax(kTrackWidth, metrics.horizontalAdvance(labels::tr(LabelKey::apiHitsCaption))),
            metrics.height() + kGap + kTrackHeight};
}

void ApiHitCounterBar::setFraction(double fraction) {
    m_fraction = qBound(0.0, fraction, 1.0);
    const QString used =
        labels::trArgs(LabelKey::apiHitsTooltip, {{"percent", QString::number(qRound(m_fraction * 100))}});
    setToolTip(used);
    setAccessibleDescription(used);
    update();
}

void ApiHitCounterBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = AppStyle::textFont(kLabelSize, QFont::Bold);
    const QFontMetrics metrics(font);
    const int contentHeight = metrics.height() + kGap + kTrackHeight;
    const int top = (height() - contentHeight) / 2;
    painter.setFont(font);
    painter.setPen(ThemeColors::appBarTextColor());
    painter.drawText(QRect(0, top, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                     labels::tr(LabelKey::apiHitsCaption));
    const QRectF track((width() - kTrackWidth) / 2.0, top + metrics.height() + kGap, kTrackWidth,
                       kTrackHeight);
    QColor trackColor(Qt::white);
    trackColor.setAlphaF(0.3f);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 6, 6);
    painter.fillPath(trackPath, trackColor);
    if (m_fraction > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_fraction, track.height())), 6,
                            6);
        painter.fillPath(fill, barColor());
    }
}
