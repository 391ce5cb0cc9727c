#include "passes/ui/compass_dialog.h"

#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/file_names.h"
#include "core/global_data.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/image_export_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {
constexpr qreal kCardRadius = 20;
constexpr QRgb kSaveColour = 0xFF4CAF50;
constexpr QRgb kShareColour = 0xFF2196F3;
constexpr QRgb kCloseColour = 0xFFF44336;
constexpr QRgb kBusyColour = 0xFF9E9E9E;
constexpr int kIconSize = 22;
// How long the off-screen card is given to lay out and load its fonts before it is captured.
constexpr std::chrono::milliseconds kCaptureDelay(100);

// Paints the background of both the dialog and the export card. Their widgets are translucent, so
// the pixels outside the rounded corners are left clear.
void paintCard(QPainter& painter, const QRectF& area) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (GlobalData::isDarkMode) {
        painter.setBrush(QColor::fromRgba(0xFF1E2D3C));
    } else {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(0xFF1E88E5));
        gradient.setColorAt(1, QColor::fromRgba(0xFF42A5F5));
        painter.setBrush(gradient);
    }
    painter.drawRoundedRect(area, kCardRadius, kCardRadius);
}

QString inLanguage(const QString& text) {
    return labels::directed(text, GlobalData::languageCode);
}

QLabel* whiteLabel(const QString& text, const QString& name, double size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // QLabel would otherwise detect rich text by itself, and a name or place containing tags would
    // be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppStyle::textFont(size, weight));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

// The catalogue's service labels in the interface language; the mode names stay as they are.
QString serviceLabel(const QString& label) {
    // Labels are compared whole, colon included, so the colon has to be put back after the
    // translated word. Other labels are returned as they came.
    static const std::pair<const char*, LabelKey> translated[] = {{"Digital:", LabelKey::typeDigital},
                                                                  {"Weather:", LabelKey::typeWeather},
                                                                  {"Music:", LabelKey::typeMusic}};
    for (const auto& [english, key] : translated) {
        if (label == QLatin1String(english)) {
            return labels::tr(key) + QLatin1Char(':');
        }
    }
    return label;
}

QString degrees(const std::optional<double>& value) {
    return value ? labels::quantity(QString::number(*value, 'f', 1) + QStringLiteral("°"))
                 : QStringLiteral("—");
}

// The name, the radio frequencies and where and when; `nameWidth` is the room the name has.
void addHeaderTexts(QVBoxLayout* column, QWidget* parent, const CompassPass& pass, bool utc, int nameWidth) {
    auto* name = whiteLabel(QString(), QStringLiteral("compassName"), 14, QFont::Bold, parent);
    name->setWordWrap(false);
    name->setText(name->fontMetrics().elidedText(pass.satelliteName, Qt::ElideRight, nameWidth));
    column->addWidget(name);
    if (const auto radio = SatelliteDefaultsData::getDefaults(pass.satelliteName)) {
        column->addWidget(
            whiteLabel(labels::trArgs(LabelKey::compassUplink,
                                      {{"freq", labels::quantity(radio->txFreq + QStringLiteral(" MHz"))}}),
                       QStringLiteral("compassUplink"), 11, QFont::Normal, parent));
        column->addWidget(
            whiteLabel(labels::trArgs(LabelKey::compassDownlink,
                                      {{"freq", labels::quantity(radio->rxFreq + QStringLiteral(" MHz"))}}),
                       QStringLiteral("compassDownlink"), 11, QFont::Normal, parent));
    }
    const QString whereWhen = CompassDialog::whereWhenLine(pass.locationText, pass.aosTime, utc);
    if (!whereWhen.isEmpty()) {
        column->addWidget(
            whiteLabel(inLanguage(whereWhen), QStringLiteral("compassWhereWhen"), 11, QFont::Normal, parent));
    }
    if (pass.light) {
        column->addWidget(whiteLabel(inLanguage(labels::tr(LabelKey::predShadow) + QStringLiteral(": ") +
                                                passtexts::shadowShown(*pass.light)),
                                     QStringLiteral("compassShadow"), 11, QFont::Normal, parent));
    }
}

// The chart on its round backing.
QWidget* chartDisc(const CompassPass& pass, QWidget* parent) {
    const bool dark = GlobalData::isDarkMode;
    auto* disc = new QWidget(parent);
    disc->setObjectName(QStringLiteral("compassDisc"));
    disc->setFixedSize(CompassDialog::kDiscSide, CompassDialog::kDiscSide);
    // The selector names this one widget, which keeps the rule from reaching the chart inside it.
    // A radius of half the side, 160 of 320, rounds the square into a circle.
    disc->setStyleSheet(QStringLiteral("QWidget#compassDisc { background: %1; border-radius: %2px; }")
                            .arg(AppStyle::css(dark ? QColor::fromRgba(0xFF2D3E50) : QColor(Qt::white)))
                            .arg(CompassDialog::kDiscSide / 2));
    disc->setAttribute(Qt::WA_StyledBackground);
    auto* centred = new QVBoxLayout(disc);
    const int margin = (CompassDialog::kDiscSide - CompassChart::kSide) / 2;
    centred->setContentsMargins(margin, margin, margin, margin);
    centred->addWidget(new CompassChart(pass, dark, disc));
    return disc;
}

void addServiceLines(QVBoxLayout* column, QWidget* parent, const QString& satelliteName) {
    for (const auto& [label, value] : SatelliteServiceFreqs::getEntries(satelliteName, true)) {
        auto* line = whiteLabel(inLanguage(serviceLabel(label) + QLatin1Char(' ') + labels::quantity(value)),
                                QStringLiteral("compassService"), 12, QFont::Normal, parent);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
}

// Holds the glyph at single and double pixel density, so it stays sharp on high-resolution
// screens. The grey copies belong to the disabled state, which is how setBusy() shows without
// swapping icons.
QIcon buttonIcon(const QString& glyph, QRgb colour) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(IconFont::pixmap(glyph, kIconSize, QColor::fromRgba(colour), ratio), QIcon::Normal);
        icon.addPixmap(IconFont::pixmap(glyph, kIconSize, QColor::fromRgba(kBusyColour), ratio),
                       QIcon::Disabled);
    }
    return icon;
}

QToolButton* iconButton(const QString& glyph, QRgb colour, const QString& tip, const QString& name,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(buttonIcon(glyph, colour));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // A light round backing, so the coloured glyphs read on the blue card.
    button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255,255,255,230); border: none; "
                                         "border-radius: 16px; padding: 5px; }"
                                         "QToolButton:focus { border: 2px solid #FFD54F; }"
                                         "QToolButton:disabled { background: rgba(255,255,255,140); }"));
    return button;
}

// Carries the message as UTF-8 in the exception; share() decodes it with fromUtf8() before showing
// it, and save() discards it.
[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

void writeFile(QFile& file, const QByteArray& bytes, QIODevice::OpenMode mode) {
    // A short write counts as a failure too. flush() is part of the test because write() may only
    // fill Qt's buffer, so a full disk can first show up there.
    if (!file.open(mode) || file.write(bytes) != bytes.size() || !file.flush()) {
        // Taken before close() and remove(), which can reset the file's error.
        const QString why = file.errorString();
        file.close();
        file.remove();
        fail(why);
    }
    file.close();
}
} // namespace

// ---- chart ----

CompassChart::CompassChart(const CompassPass& pass, bool darkMode, QWidget* parent)
    : QWidget(parent)
    , m_painter({pass.aosAzimuth, pass.losAzimuth, pass.maxElevation, pass.azElTime, darkMode, pass.path}) {
    setObjectName(QStringLiteral("compassChart"));
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(labels::tr(LabelKey::compassTitle));
    setAccessibleDescription(
        labels::trArgs(LabelKey::compassChartSummary, {{"aos", degrees(pass.aosAzimuth)},
                                                       {"los", degrees(pass.losAzimuth)},
                                                       {"max", degrees(pass.maxElevation)}}));
}

EnlargedCompassPainter::Geometry CompassChart::geometry() const {
    return m_painter.geometry(QRectF(rect()));
}

void CompassChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_painter.paint(painter, QRectF(rect()));
}

// ---- export card ----

CompassExportCard::CompassExportCard(const CompassPass& pass, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("compassExportCard"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    // renderCard() creates the card without a parent, so it cannot inherit the direction from the
    // dialog.
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 12);
    column->setSpacing(6);
    addHeaderTexts(column, this, pass, true, kWidth - 36);
    column->addSpacing(6);
    column->addWidget(chartDisc(pass, this), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    addServiceLines(column, this, pass.satelliteName);

    // The program's signature reads left to right in every language.
    auto* footer = new QWidget(this);
    footer->setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    auto* icon = new QLabel(footer);
    // Drawn at the pixel ratio of the capture, since a single-density icon would be scaled up in
    // the image and look blurred.
    icon->setPixmap(
        IconFont::pixmap(QStringLiteral("satellite_alt"), 14, Qt::white, CompassDialog::kCapturePixelRatio));
    row->addWidget(icon);
    auto* signature = whiteLabel(labels::tr(LabelKey::amsatCardGeneratedBy),
                                 QStringLiteral("compassGeneratedBy"), 10, QFont::Normal, footer);
    signature->setWordWrap(false);
    row->addWidget(signature);
    row->addStretch(1);
    column->addWidget(footer);
    adjustSize();
}

void CompassExportCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()));
}

// ---- dialog ----

CompassDialog::CompassDialog(CompassPass pass, const Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_pass(std::move(pass))
    , m_platform(platform) {
    setObjectName(QStringLiteral("compassDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(labels::tr(LabelKey::compassTitle));
    setAccessibleName(labels::tr(LabelKey::compassTitle));
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    AppSnackBar::enableFor(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_save = iconButton(QStringLiteral("file_download"), kSaveColour, labels::tr(LabelKey::compassSaveImage),
                        QStringLiteral("compassSaveButton"), this);
    m_share = iconButton(QStringLiteral("file_upload"), kShareColour, labels::tr(LabelKey::btnShare),
                         QStringLiteral("compassShareButton"), this);
    auto* close = iconButton(QStringLiteral("close"), kCloseColour, labels::tr(LabelKey::btnClose),
                             QStringLiteral("compassCloseButton"), this);
    // The buttons are made before the texts because the name is shortened to the width they leave
    // free. With buttons 34 wide and a gap of 6 that is 320 - 3 * 40 = 200.
    const int buttonsWidth = 3 * (m_save->sizeHint().width() + header->spacing());
    addHeaderTexts(texts, this, m_pass, false, kDiscSide - buttonsWidth);
    header->addLayout(texts, 1);
    for (QToolButton* button : {m_save, m_share, close}) {
        header->addWidget(button, 0, Qt::AlignTop);
    }
    column->addLayout(header);
    column->addSpacing(6);
    column->addWidget(chartDisc(m_pass, this), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    addServiceLines(column, this, m_pass.satelliteName);

    // The coroutine takes the dialog as a parameter, which is kept in its own frame; a capture
    // would be lost with the temporary lambda. The QPointer lets it stop quietly if the dialog is
    // already gone.
    connect(m_save, &QToolButton::clicked, this, [this]() {
        spawn([](QPointer<CompassDialog> self) -> QCoro::Task<void> {
            if (self) {
                co_await self->save();
            }
        }(this));
    });
    connect(m_share, &QToolButton::clicked, this, [this]() { spawn(share()); });
    // Stays enabled while an image is being made, so the dialog can vanish during a save or share.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    setTabOrder(m_save, m_share);
    setTabOrder(m_share, close);
    adjustSize();
}

// The attribute is set here and not in the constructor, so a dialog placed on the stack for exec()
// is not deleted by Qt as well. The returned pointer is valid only until the dialog is closed.
CompassDialog* CompassDialog::showFor(CompassPass pass, const Platform& platform, QWidget* parent) {
    auto* dialog = new CompassDialog(std::move(pass), platform, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void CompassDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()));
}

// Without a title bar, the card itself is where the dialog is taken to move it.
void CompassDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The offset from the frame's corner to the pointer stays constant during a drag: a press
        // at (500, 300) on a frame at (400, 250) keeps (100, 50), and moving to (520, 310) then
        // places the frame at (420, 260).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void CompassDialog::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0) {
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
    QDialog::mouseMoveEvent(event);
}

// The flag changes before the signal goes out, so a slot that asks isBusy() gets the new value.
// Both buttons change together, as either operation blocks the other.
void CompassDialog::setBusy(bool busy) {
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_share->setEnabled(!busy);
    Q_EMIT busyChanged(busy);
}

// The order of the steps matters: brackets and spaces first, then refused characters, then runs of
// dots, and trailing underscores last because the earlier steps can create them. "../X" becomes
// ".._X" and then "__X", while "AO-7 (" ends as "AO-7". A name made up of brackets alone gives an
// empty string.
QString CompassDialog::fileSafeName(const QString& satelliteName) {
    QString name = satelliteName;
    name.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    static const QRegularExpression space(QStringLiteral(R"(\s+)"));
    name.replace(space, QStringLiteral("_"));
    // Letters and digits of any script stay; what a file system could read as a path or refuses
    // (/ \ : * ? " < > | and control characters) does not.
    for (QChar& c : name) {
        // Tested one UTF-16 unit at a time, so a character stored as a surrogate pair turns into
        // two underscores.
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.') && c != QLatin1Char('+')) {
            c = QLatin1Char('_');
        }
    }
    static const QRegularExpression dots(QStringLiteral(R"(\.{2,})"));
    name.replace(dots, QStringLiteral("_"));
    while (name.endsWith(QLatin1Char('_'))) {
        name.chop(1);
    }
    return name;
}

QString CompassDialog::imageFileName(const QString& satelliteName, const QDateTime& localNow) {
    // Room for the "_100" a save beside earlier pictures may add.
    return fileNameWithin(QStringLiteral("kestrova_compass_"), fileSafeName(satelliteName),
                          QLatin1Char('_') + localNow.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                              QStringLiteral(".png"),
                          kMaxFileNameBytes - 4);
}

QString CompassDialog::timeText(const std::optional<QDateTime>& time, bool utc) {
    if (!time || !time->isValid()) {
        return QString();
    }
    const QDateTime shown = utc ? time->toUTC() : time->toLocalTime();
    return dates::shown(shown.date()) + shown.toString(QStringLiteral(" - HH:mm")) +
           (utc ? QStringLiteral(" UTC") : QString());
}

QString CompassDialog::whereWhenLine(const QString& locationText, const std::optional<QDateTime>& time,
                                     bool utc) {
    // Collecting the parts in a list keeps the separator out when one is missing; with neither,
    // the result is empty.
    QStringList parts;
    if (!locationText.trimmed().isEmpty()) {
        parts.append(locationText.trimmed());
    }
    const QString when = timeText(time, utc);
    if (!when.isEmpty()) {
        parts.append(when);
    }
    return parts.join(QStringLiteral(" - "));
}

// Built outside the coroutine: g++ 12 cannot lower a braced list inside one.
ShareRequest CompassDialog::shareRequest(const QString& path) {
    ShareRequest request;
    request.files = QStringList{path};
    request.subject = shareSubject();
    request.origin = this;
    return request;
}

QString CompassDialog::shareSubject() const {
    const QString subject = labels::trArgs(LabelKey::compassShareSubject, {{"name", m_pass.satelliteName}});
    const QString when = timeText(m_pass.aosTime, true);
    return when.isEmpty() ? subject : subject + QStringLiteral(" - ") + when;
}

// Neither checks nor sets m_busy; save() and share() do that around it. None is also returned when
// the dialog went away during the wait, so a caller must test for that before reporting a failed
// image.
QCoro::Task<std::optional<QByteArray>> CompassDialog::renderCard() {
    QPointer<CompassDialog> self(this);
    // Off screen; owned here, so it goes however the capture ends.
    auto card = std::make_unique<CompassExportCard>(m_pass);
    // Lets show() lay out and polish the card without a window appearing.
    card->setAttribute(Qt::WA_DontShowOnScreen);
    card->move(-100000, -100000);
    card->show();
    co_await QCoro::sleepFor(kCaptureDelay);
    if (!self) {
        co_return std::nullopt;
    }
    // Two image pixels for each logical one, so the 400 px wide card gives 800 pixels. The card
    // lives until the coroutine ends, which is after the capture.
    co_return captureBoundaryToPng(QPointer<QWidget>(card.get()), kCapturePixelRatio);
}

QCoro::Task<std::optional<QString>> CompassDialog::save() {
    if (m_busy) {
        co_return std::nullopt;
    }
    setBusy(true);
    QPointer<CompassDialog> self(this);
    std::optional<QString> saved;
    try {
        const std::optional<QByteArray> png = co_await renderCard();
        if (!self) {
            co_return std::nullopt;
        }
        if (!png) {
            fail(labels::tr(LabelKey::snackImageGenFail));
        }
        const QString fileName =
            imageFileName(m_pass.satelliteName, nowUtcOr(m_platform.clock).toLocalTime());
        if (m_platform.gallerySaver != nullptr) {
            saved = co_await m_platform.gallerySaver->saveImage(*png, fileName);
            if (!self) {
                co_return saved;
            }
        } else if (m_platform.paths != nullptr) {
            // Never over an earlier image: a second save in the same second gets "_2", and so on.
            const QDir folder(m_platform.paths->pictures());
            const QString stem = fileName.chopped(4);
            for (int n = 1; n <= 100 && !saved; ++n) {
                const QString path = folder.filePath(n == 1 ? fileName
                                                            : stem + QLatin1Char('_') + QString::number(n) +
                                                                  QStringLiteral(".png"));
                if (QFile::exists(path)) {
                    continue;
                }
                QFile file(path);
                writeFile(file, *png, QIODevice::WriteOnly | QIODevice::NewOnly);
                saved = path;
            }
        }
    } catch (const std::exception&) {
        saved.reset();
    }
    if (!self) {
        co_return saved;
    }
    if (saved) {
        // Where it went: on a desktop there is no gallery to look in.
        AppSnackBar::success(
            this, labels::trArgs(LabelKey::snackImageSavedGallery,
                                 {{"folder", QDir::toNativeSeparators(QFileInfo(*saved).absolutePath())}}));
        Q_EMIT imageSaved(*saved);
    } else {
        AppSnackBar::warn(this, labels::tr(LabelKey::snackOpFailed));
    }
    setBusy(false);
    co_return saved;
}

QCoro::Task<void> CompassDialog::share() {
    if (m_busy) {
        co_return;
    }
    setBusy(true);
    QPointer<CompassDialog> self(this);
    const std::optional<QByteArray> png = co_await renderCard();
    if (!self) {
        co_return;
    }
    if (!png) {
        AppSnackBar::warn(this, labels::tr(LabelKey::snackImageGenFail));
        setBusy(false);
        co_return;
    }
    if (m_platform.paths == nullptr || m_platform.shareSheet == nullptr) {
        AppSnackBar::warn(this, labels::tr(LabelKey::snackSharingUnavailable));
        setBusy(false);
        co_return;
    }
    const QString path =
        QDir(m_platform.paths->temporary())
            .filePath(imageFileName(m_pass.satelliteName, nowUtcOr(m_platform.clock).toLocalTime()));
    QString message;
    // The default tone covers the unavailable result and the error path; the other two results
    // replace it.
    AppSnackTone tone = AppSnackTone::warn;
    try {
        QFile file(path);
        // Truncate overwrites a leftover file of the same name. writeFile() closes the file, so
        // the share sheet is given a complete one.
        writeFile(file, *png, QIODevice::WriteOnly | QIODevice::Truncate);
        const ShareResult result = co_await m_platform.shareSheet->share(shareRequest(path));
        switch (result) {
        case ShareResult::shared:
            message = labels::tr(LabelKey::snackImageShared);
            tone = AppSnackTone::success;
            break;
        case ShareResult::dismissed:
            message = labels::tr(LabelKey::snackShareCancelled);
            tone = AppSnackTone::info;
            break;
        case ShareResult::unavailable:
            message = labels::tr(LabelKey::snackSharingUnavailable);
            break;
        }
    } catch (const std::exception& error) {
        // The text reaches the user here, unlike in save(), and goes through sanitiseError()
        // first.
        message = labels::tr(LabelKey::lblError) + QStringLiteral(": ") +
                  sanitiseError(QString::fromUtf8(error.what()));
    }
    // Runs on success, on error and when the dialog has been closed, because it needs only the
    // local path. Placed after the test below, it would leave the image behind whenever the dialog
    // is gone.
    QFile::remove(path);
    if (!self) {
        co_return;
    }
    AppSnackBar::show(this, message, AppSnackBar::kDefaultMs, tone);
    setBusy(false);
}
