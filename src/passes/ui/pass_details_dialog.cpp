#include "passes/ui/pass_details_dialog.h"

#include "passes/ui/pass_card.h"

#include "amsat/ui/amsat_share_card.h"
#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "passes/pass_reader.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/image_export_helper.h"
#include "shell/theme_colors.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace {
QString timeAndAzimuth(const PassRecord& pass, bool los) {
    return passtexts::orNotAvailable(passes::cardTime(pass, los)) + QStringLiteral(" | ") +
           passtexts::azimuthShown(los ? passes::losAzimuth(pass) : passes::aosAzimuth(pass));
}
} // namespace

PassDetailsDialog::PassDetailsDialog(int number, PassRecord pass, const QString& fallbackName,
                                     const Platform* platform, QWidget* parent)
    : QDialog(parent)
    , m_number(number)
    , m_pass(std::move(pass))
    , m_satellite(passes::satelliteNameOr(m_pass, fallbackName))
    , m_platform(platform) {
    setObjectName(QStringLiteral("passDetailsDialog"));
    setModal(true);
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    setStyleSheet(QStringLiteral("QDialog#passDetailsDialog { background: %1; border: 1px solid %2; }")
                      .arg(AppStyle::css(ThemeColors::cardBackgroundColor()),
                           AppStyle::css(ThemeColors::dialogBorderColor())));
    AppSnackBar::enableFor(this);
    m_title = labels::trArgs(LabelKey::passDetailsTitle,
                             {{"number", QString::number(number)}, {"sat", m_satellite}});
    setWindowTitle(m_title);

    const std::optional<double> maxEl = passes::maxElevation(m_pass);
    m_rows = {{labels::tr(LabelKey::predDate), passtexts::orNotAvailable(passes::shownDate(m_pass))},
              {labels::tr(LabelKey::predMaxElev), passtexts::elevationShown(maxEl)},
              {labels::tr(LabelKey::predDuration), passtexts::durationShown(m_pass)},
              {QStringLiteral("AOS"), timeAndAzimuth(m_pass, false)},
              {QStringLiteral("LOS"), timeAndAzimuth(m_pass, true)}};
    if (const std::optional<passes::PassLight> light = passes::passLight(m_pass)) {
        m_rows.append({labels::tr(LabelKey::predShadow), passtexts::shadowShown(*light)});
        if (light->visible) {
            m_rows.append({labels::tr(LabelKey::predVisible), passtexts::visibleShown(*light)});
        }
    }
    if (const auto defaults = SatelliteDefaultsData::getDefaults(m_satellite)) {
        m_rows.append({labels::tr(LabelKey::passMode), passtexts::orNotAvailable(defaults->mode)});
        m_rows.append({labels::tr(LabelKey::passTone), passtexts::orNotAvailable(defaults->tone)});
        m_rows.append({QStringLiteral("TX"),
                       defaults->txFreq + QStringLiteral(" MHz (") + defaults->txBand + QLatin1Char(')')});
        m_rows.append({QStringLiteral("RX"),
                       defaults->rxFreq + QStringLiteral(" MHz (") + defaults->rxBand + QLatin1Char(')')});
    } else {
        m_rows.append({labels::tr(LabelKey::predFrequency), labels::tr(LabelKey::predNoDataAvailable)});
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 16);
    column->setSpacing(10);
    auto* header = new QHBoxLayout();
    auto* title = AppStyle::wrappedLabel(m_title, 16, QFont::Bold, this);
    title->setObjectName(QStringLiteral("passDetailsTitle"));
    header->addWidget(title, 1);
    m_share = AppStyle::iconButton(QStringLiteral("share"), labels::tr(LabelKey::btnShare),
                                   QStringLiteral("passDetailsShare"), this);
    auto* close = AppStyle::iconButton(QStringLiteral("close"), labels::tr(LabelKey::btnClose),
                                       QStringLiteral("passDetailsClose"), this);
    header->addWidget(m_share, 0, Qt::AlignTop);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < m_rows.size(); ++i) {
        auto* label =
            AppStyle::wrappedLabel(m_rows.at(i).first + QLatin1Char(':'), 13, QFont::DemiBold, this);
        auto* value = AppStyle::wrappedLabel(m_rows.at(i).second, 13, QFont::Normal, this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, i, 0, Qt::AlignTop);
        grid->addWidget(value, i, 1);
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    setMinimumWidth(360);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_share, &QToolButton::clicked, this, [this] { spawn(share()); });
}

QCoro::Task<void> PassDetailsDialog::share() {
    if (m_sharing) {
        co_return;
    }
    const QPointer<PassDetailsDialog> self(this);
    m_sharing = true;
    m_share->setEnabled(false);
    const QDateTime localNow = nowUtcOr(m_platform != nullptr ? m_platform->clock : nullptr).toLocalTime();
    QList<QPair<QString, QString>> lines{
        {labels::tr(LabelKey::passWord), QStringLiteral("#%1 — %2").arg(m_number).arg(m_satellite)}};
    lines += m_rows;
    const QString cardTitle = labels::trArgs(LabelKey::passCardTitle,
                                             {{"number", QString::number(m_number)}, {"sat", m_satellite}});
    // Laid out off screen and gone whichever way the share ends.
    auto card = std::make_unique<CompactInfoShareCard>(cardTitle, lines, localNow);
    card->setAttribute(Qt::WA_DontShowOnScreen);
    card->move(-100000, -100000);
    card->show();
    QString path;
    try {
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        if (!self) {
            co_return;
        }
        const auto png = captureBoundaryToPng(QPointer<QWidget>(card.get()), 3.0);
        card.reset();
        if (png && m_platform != nullptr && m_platform->paths != nullptr &&
            m_platform->shareSheet != nullptr) {
            path = m_platform->paths->temporary() + QLatin1Char('/') +
                   passes::infoCardFileName(m_satellite, localNow);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.flush()) {
                throw std::runtime_error(file.errorString().toStdString());
            }
            file.close();
            ShareRequest request;
            request.files = {path};
            request.origin = this;
            const ShareResult result = co_await m_platform->shareSheet->share(request);
            if (self && result == ShareResult::shared) {
                AppSnackBar::success(this, labels::tr(LabelKey::snackImageShared));
            }
        }
    } catch (const std::exception& error) {
        if (self) {
            AppSnackBar::warn(this, labels::tr(LabelKey::lblError) + QStringLiteral(": ") +
                                        sanitiseError(QString::fromUtf8(error.what())));
        }
    }
    if (self) {
        m_sharing = false;
        m_share->setEnabled(true);
    }
}
