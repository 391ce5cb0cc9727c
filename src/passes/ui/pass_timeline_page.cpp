#include "passes/ui/pass_timeline_page.h"

#include "core/async.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "core/image_size.h"
#include "core/notifiers.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "passes/pass_reader.h"
#include "passes/ui/pass_details_dialog.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/share_export.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

// ---- the page ----

namespace {
constexpr int kSwatchSide = 10;
// How long the busy indicator is given to show before the (blocking) render starts.
constexpr std::chrono::milliseconds kBeforeRender(30);

QString windowText(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return dates::shown(local.date()) + QLatin1Char(' ') +
           QLocale::c().toString(local, QStringLiteral("HH:mm"));
}

QPixmap swatch(const passes::timeline::ElevationClass& elevationClass, qreal ratio) {
    QPixmap pixmap(QSize(kSwatchSide, kSwatchSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor::fromRgba(elevationClass.border), 1));
    painter.setBrush(QColor::fromRgba(elevationClass.fill));
    painter.drawRect(QRectF(0.5, 0.5, kSwatchSide - 1, kSwatchSide - 1));
    return pixmap;
}

QLabel* infoLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(label, 12, QFont::DemiBold);
    return label;
}

// The text of a failed write: the system's words when they say why (permission, space), else
// the kind of failure.
QString writeFailure(const QString& why) {
    const QString lower = why.toLower();
    const bool tellsWhy = lower.contains(QLatin1String("permission")) ||
                          lower.contains(QLatin1String("space")) || lower.contains(QLatin1String("storage"));
    return tellsWhy ? why : QStringLiteral("file_creation: ") + why;
}
} // namespace

PassTimelinePage::PassTimelinePage(QList<PassRecord> passes, QString location, QDateTime windowStart,
                                   QDateTime windowEnd, const Platform* platform, QWidget* parent)
    : QWidget(parent)
    , m_passes(std::move(passes))
    , m_location(std::move(location))
    , m_windowStart(std::move(windowStart))
    , m_windowEnd(std::move(windowEnd))
    , m_platform(platform)
    , m_chart(std::make_unique<passes::TimelinePainter>(m_passes, m_windowStart, m_windowEnd)) {
    setObjectName(QStringLiteral("passTimelinePage"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    auto* info = new QWidget(this);
    info->setObjectName(QStringLiteral("timelineInfo"));
    auto* flow = new FlowLayout(info, 12);
    m_locationLabel = infoLabel(QStringLiteral("timelineLocation"), info);
    m_passCount = infoLabel(QStringLiteral("timelinePassCount"), info);
    m_satelliteCount = infoLabel(QStringLiteral("timelineSatelliteCount"), info);
    flow->addWidget(m_locationLabel);
    flow->addWidget(m_passCount);
    flow->addWidget(m_satelliteCount);
    for (const passes::timeline::ElevationClass& elevationClass : passes::timeline::elevationClasses()) {
        auto* item = new QWidget(info);
        item->setObjectName(QStringLiteral("timelineLegend"));
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* mark = new QLabel(item);
        mark->setPixmap(swatch(elevationClass, std::max<qreal>(devicePixelRatioF(), 2.0)));
        auto* name = new QLabel(item);
        name->setTextFormat(Qt::PlainText);
        AppStyle::setTextRole(name, 11);
        m_legendNames.append(name);
        row->addWidget(mark);
        row->addWidget(name);
        flow->addWidget(item);
    }
    header->addWidget(info, 1);

    const auto button = [this](const QString& icon, const QString& name) {
        return AppStyle::iconButton(icon, QString(), name, this);
    };
    m_zoomOut = button(QStringLiteral("zoom_out"), QStringLiteral("timelineZoomOut"));
    m_zoomIn = button(QStringLiteral("zoom_in"), QStringLiteral("timelineZoomIn"));
    m_zoomFit = button(QStringLiteral("fit_screen"), QStringLiteral("timelineZoomFit"));
    m_zoomActual = button(QStringLiteral("aspect_ratio"), QStringLiteral("timelineZoomActual"));
    m_share = button(QStringLiteral("share"), QStringLiteral("timelineShare"));
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("timelineBusy"));
    m_busy->setRange(0, 0); // no known end: the bar runs to and fro
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(40, 8);
    m_busy->hide();
    for (QWidget* widget : {static_cast<QWidget*>(m_zoomOut), static_cast<QWidget*>(m_zoomIn),
                            static_cast<QWidget*>(m_zoomFit), static_cast<QWidget*>(m_zoomActual),
                            static_cast<QWidget*>(m_share), static_cast<QWidget*>(m_busy)}) {
        header->addWidget(widget, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    if (m_chart->rows() > 0) {
        m_view = new TimelineView(this);
        m_view->setChart(m_chart.get());
        column->addWidget(m_view, 1);
        connect(m_zoomIn, &QToolButton::clicked, m_view, &TimelineView::zoomIn);
        connect(m_zoomOut, &QToolButton::clicked, m_view, &TimelineView::zoomOut);
        connect(m_zoomFit, &QToolButton::clicked, m_view, &TimelineView::fit);
        connect(m_zoomActual, &QToolButton::clicked, m_view, &TimelineView::actualSize);
        const auto updateZoomButtons = [this](qreal zoom) {
            m_zoomIn->setEnabled(zoom < m_view->maxZoom());
            m_zoomOut->setEnabled(zoom > m_view->minZoom());
        };
        connect(m_view, &TimelineView::zoomChanged, this, updateZoomButtons);
        updateZoomButtons(m_view->zoom());
        setFocusProxy(m_view);
        connect(m_view, &TimelineView::barClicked, this, &PassTimelinePage::openDetails);
        // The now line moves a pixel every 12 seconds.
        auto* clock = new QTimer(this);
        clock->setInterval(std::chrono::seconds(12));
        connect(clock, &QTimer::timeout, this, &PassTimelinePage::updateNow);
        clock->start();
    } else {
        for (QToolButton* zoom : {m_zoomIn, m_zoomOut, m_zoomFit, m_zoomActual}) {
            zoom->hide();
        }
        m_empty = AppStyle::wrappedLabel(QString(), 14, QFont::Normal, this);
        m_empty->setObjectName(QStringLiteral("timelineEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        column->addWidget(m_empty, 1);
    }

    connect(m_share, &QToolButton::clicked, this, [this] { spawn(exportImage()); });
    updateNow();
    retranslate();
    // A new text scale gives the chart new fonts and row heights.
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
        rebuildChart();
        retranslate();
    });

    if (m_platform != nullptr && m_platform->paths != nullptr) {
        removeOldExports(m_platform->paths->temporary(), passes::isTimelineExportFileName,
                         nowUtcOr(m_platform->clock));
    }
}

PassTimelinePage::~PassTimelinePage() {
    // The view draws from the chart: it goes first.
    delete m_view;
    m_view = nullptr;
}

void PassTimelinePage::updateNow() {
    m_chart->setNow(nowUtcOr(m_platform != nullptr ? m_platform->clock : nullptr).toLocalTime());
    if (m_view != nullptr) {
        m_view->viewport()->update();
    }
}

void PassTimelinePage::openDetails(int row, int index) {
    const QList<passes::TimelineBar>& bars = m_chart->bars(row);
    if (index < 0 || index >= bars.size()) {
        return;
    }
    const passes::TimelineBar& bar = bars.at(index);
    auto* dialog = new PassDetailsDialog(bar.passIndex + 1, m_chart->passOf(bar),
                                         m_chart->satellites().at(row), m_platform, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QString PassTimelinePage::title() const {
    if (!labels::isRtlLang(GlobalData::languageCode)) {
        return labels::tr(LabelKey::timelineTitlePrefix) + QLatin1Char(' ') + windowText(m_windowStart) +
               QStringLiteral(" - ") + windowText(m_windowEnd);
    }
    // After a right-to-left word the window is kept one left-to-right run, read as written, and the
    // dash stays with the start where the title wraps.
    return labels::tr(LabelKey::timelineTitlePrefix) + QStringLiteral(" \u2066") + windowText(m_windowStart) +
           QStringLiteral("\u00A0- ") + windowText(m_windowEnd) + QStringLiteral("\u2069");
}

void PassTimelinePage::retranslate() {
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    m_locationLabel->setText(labels::trArgs(LabelKey::timelineLocation, {{"text", m_location}}));
    m_passCount->setText(
        labels::trArgs(LabelKey::timelinePasses, {{"count", QString::number(m_passes.size())}}));
    m_satelliteCount->setText(
        labels::trArgs(LabelKey::timelineSatellites, {{"count", QString::number(m_chart->rows())}}));
    const QList<passes::timeline::ElevationClass>& classes = passes::timeline::elevationClasses();
    for (int i = 0; i < m_legendNames.size() && i < classes.size(); ++i) {
        m_legendNames.at(i)->setText(labels::tr(classes.at(i).name));
    }
    const std::pair<QToolButton*, LabelKey> tips[] = {{m_zoomIn, LabelKey::timelineZoomIn},
                                                      {m_zoomOut, LabelKey::timelineZoomOut},
                                                      {m_zoomFit, LabelKey::timelineZoomFit},
                                                      {m_zoomActual, LabelKey::timelineZoomActual},
                                                      {m_share, LabelKey::tooltipShareTimeline}};
    for (const auto& [button, key] : tips) {
        button->setToolTip(labels::tr(key));
        button->setAccessibleName(labels::tr(key));
    }
    m_busy->setAccessibleName(labels::tr(LabelKey::tooltipShareTimeline));
    if (m_empty != nullptr) {
        m_empty->setText(labels::tr(LabelKey::passesNoPassesToDisplay));
    }
    if (m_view != nullptr) {
        m_view->retranslate();
    }
    setWindowTitle(title());
    Q_EMIT titleChanged(title());
}

void PassTimelinePage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The chart's signature is in the language too: the same geometry, drawn anew.
        rebuildChart();
        retranslate();
    }
    QWidget::changeEvent(event);
}

void PassTimelinePage::rebuildChart() {
    auto chart = std::make_unique<passes::TimelinePainter>(m_passes, m_windowStart, m_windowEnd);
    chart->setNow(nowUtcOr(m_platform != nullptr ? m_platform->clock : nullptr).toLocalTime());
    if (m_view != nullptr) {
        m_view->setChart(chart.get());
    }
    m_chart = std::move(chart);
}

void PassTimelinePage::setExporting(bool exporting) {
    if (m_exporting == exporting) {
        return;
    }
    m_exporting = exporting;
    m_share->setEnabled(!exporting);
    m_share->setVisible(!exporting);
    m_busy->setVisible(exporting);
    Q_EMIT exportingChanged(exporting);
}

void PassTimelinePage::showMessage(const QString& text) {
    AppSnackBar::autoTone(this, text);
}

void PassTimelinePage::fail(const QString& error, const QString& path) {
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
    showMessage(labels::tr(passes::timelineExportFailure(error)));
}

// Built outside the coroutine: g++ 12 cannot lower a braced list inside one.
ShareRequest PassTimelinePage::shareRequest(const QString& path) {
    ShareRequest request;
    request.files = QStringList{path};
    request.subject = labels::tr(LabelKey::timelineShareSubject);
    request.origin = this;
    return request;
}

QCoro::Task<void> PassTimelinePage::exportImage() {
    if (m_exporting) {
        co_return;
    }
    const QPointer<PassTimelinePage> self(this);
    setExporting(true);
    const auto done = qScopeGuard([self] {
        if (self) {
            self->setExporting(false);
        }
    });
    co_await QCoro::sleepFor(kBeforeRender);
    if (!self) {
        co_return;
    }
    if (m_view == nullptr || !m_view->isVisible()) {
        fail(QStringLiteral("render_context"), QString());
        co_return;
    }
    const qreal ratio = cappedPixelRatio(QSizeF(m_chart->size()), kExportRatio, kExportMaxSide);
    const std::optional<QByteArray> png = m_chart->renderPng(ratio, GlobalData::isDarkMode);
    if (!png) {
        fail(QStringLiteral("image_conversion"), QString());
        co_return;
    }
    if (m_platform == nullptr || m_platform->paths == nullptr) {
        fail(QStringLiteral("file_creation"), QString());
        co_return;
    }
    const QString folder = m_platform->paths->temporary();
    QDir().mkpath(folder);
    const QString path =
        folder + QStringLiteral("/kestrova_pass_timeline_") +
        QLocale::c().toString(nowUtcOr(m_platform->clock).toLocalTime(), QStringLiteral("yyyyMMdd_HHmmss")) +
        QStringLiteral(".png");
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
            fail(writeFailure(file.errorString()), path);
            co_return;
        }
    }
    const QFileInfo written(path);
    if (!written.exists() || written.size() == 0) {
        fail(QStringLiteral("file_creation"), path);
        co_return;
    }
    if (m_platform->shareSheet == nullptr) {
        showMessage(labels::tr(LabelKey::snackSharingNotAvailable) + QStringLiteral(": ") + path);
        co_return;
    }

    const std::optional<QString> failure =
        co_await shareExportedFile(*m_platform->shareSheet, shareRequest(path), LabelKey::snackTimelineShared,
                                   LabelKey::snackExportCancelled);
    if (self && failure) {
        fail(*failure, path);
    }
}
