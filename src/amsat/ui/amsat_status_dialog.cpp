/*
 * Shows the reported activity of one satellite in a modal dialog and turns the same data into a
 * PNG for sharing. The header and its buttons are built once, while the body is replaced as a
 * whole when the service reports a change, a window is picked or cleared, or the source note is
 * toggled. What has to outlast such a rebuild is therefore held in members: the selection, the
 * open note and the sharing flag. Sharing is a coroutine that reads the service again, lays out a
 * card off screen, waits, captures it, writes the file and hands it to the share sheet.
 */
#include "amsat/ui/amsat_status_dialog.h"

#include "amsat/amsat_presentation.h"
#include "amsat/amsat_status_service.h"
#include "amsat/ui/amsat_activity_grid.h"
#include "amsat/ui/amsat_share_card.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {
// A small turning arc shown while something runs.
class BusySpinner : public QWidget {
public:
    explicit BusySpinner(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(18, 18);
        // Child of the spinner, so it stops and goes with it. One turn takes 12 steps of 30
        // degrees, at 60 ms each about 0.72 s.
        auto* timer = new QTimer(this);
        timer->setInterval(60);
        connect(timer, &QTimer::timeout, this, [this]() {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().text().color(), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise when positive, so the
        // minus sign turns the arc clockwise. At m_angle 30 it starts at -480 and spans 4320,
        // three quarters of a circle. The inset of 3 keeps the 2-px pen with its round caps inside
        // the 18-px square.
        painter.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
    }

private:
    // Degrees, from 0 to 330 in steps of 30.
    int m_angle = 0;
};

// Report texts come from the page as they stand, never as markup.
QLabel* textLabel(const QString& text, QWidget* parent, double size = 12, int weight = QFont::Normal) {
    return AppStyle::wrappedLabel(text, size, weight, parent);
}

// A rounded box in `colour` that holds a block of the dialog.
QFrame* panel(const QString& name, const QColor& colour, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // The selector names this one box. A plain QFrame rule would also reach the labels inside,
    // because QLabel is a QFrame.
    box->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }").arg(name, AppStyle::css(colour)));
    return box;
}

// Ends a share with a message for the user: share() catches the exception and shows the text in a
// snack bar. The text travels as UTF-8 and is read back as UTF-8 there, so translated words
// survive.
[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

ShareRequest shareRequestFor(const QString& path, const QString& satelliteName, QWidget* origin) {
    return ShareRequest{{path},
                        labels::tr(LabelKey::amsatActivityTitle) + QStringLiteral(" — ") + satelliteName,
                        QString(),
                        origin};
}

// Measures with the label's own font, so the font has to be set before this is called. Text that
// fits comes back unchanged.
QString elided(const QLabel* label, const QString& text, int width) {
    return label->fontMetrics().elidedText(text, Qt::ElideRight, width);
}
} // namespace

// `platform` is kept as a reference and must outlive the dialog. The service is held through a
// QPointer instead, which turns null when the service is destroyed, so later uses test it first.
AmsatStatusDialog::AmsatStatusDialog(AmsatStatusService& service, const Platform& platform,
                                     QString satelliteName, std::optional<QString> satelliteMode,
                                     QWidget* parent)
    : QDialog(parent)
    , m_service(&service)
    , m_platform(platform)
    , m_name(std::move(satelliteName))
    , m_mode(std::move(satelliteMode)) {
    setObjectName(QStringLiteral("amsatStatusDialog"));
    if (m_platform.paths != nullptr) {
        // Old files are cleared when a dialog opens, not after a share: share() leaves its file in
        // place when the sheet returns.
        removeOldExports(m_platform.paths->temporary(), amsattext::isExportFileName,
                         nowUtcOr(m_platform.clock));
    }
    setModal(true);
    setWindowTitle(labels::tr(LabelKey::amsatActivityTitle));
    // Only the starting width; rebuild() sets it again from the content.
    setFixedWidth(kWidth);
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    setStyleSheet(QStringLiteral("QDialog#amsatStatusDialog { background: %1; border: 1px solid %2; }")
                      .arg(AppStyle::css(ThemeColors::cardBackgroundColor()),
                           AppStyle::css(ThemeColors::dialogBorderColor())));
    AppSnackBar::enableFor(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(IconFont::pixmap(QStringLiteral("satellite_alt"), 28, ThemeColors::infoIconColor(),
                                     devicePixelRatioF()));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* title = textLabel(labels::tr(LabelKey::amsatActivityTitle), this, 11);
    title->setWordWrap(false);
    auto* name = textLabel(QString(), this, 16, QFont::Bold);
    name->setObjectName(QStringLiteral("amsatDialogName"));
    name->setWordWrap(false);
    // Shortened only for display. m_name keeps the full name, which the service lookups, the card
    // and the file name need. The text is set after the label exists because the cut depends on
    // its bold 16 font.
    name->setText(elided(name, m_name, 170));
    titles->addWidget(title);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    m_refreshSpinner = new BusySpinner(this);
    m_refresh = AppStyle::iconButton(QStringLiteral("refresh"), labels::tr(LabelKey::btnRefresh),
                                     QStringLiteral("amsatRefreshButton"), this);
    m_shareSpinner = new BusySpinner(this);
    m_share = AppStyle::iconButton(QStringLiteral("share"), labels::tr(LabelKey::btnShare),
                                   QStringLiteral("amsatShareButton"), this);
    auto* close = AppStyle::iconButton(QStringLiteral("close"), labels::tr(LabelKey::btnClose),
                                       QStringLiteral("amsatCloseButton"), this);
    // The casts give the braced list a single element type, without which it would not compile.
    // The order puts each spinner directly before its button.
    for (QWidget* w : {static_cast<QWidget*>(m_refreshSpinner), static_cast<QWidget*>(m_refresh),
                       m_shareSpinner, static_cast<QWidget*>(m_share), static_cast<QWidget*>(close)}) {
        header->addWidget(w);
    }
    column->addLayout(header);

    // Has to exist before the first rebuild() at the end of the constructor, which reads its
    // scroll bar and swaps its widget.
    m_scroll = AppStyle::verticalScrollArea(this);
    column->addWidget(m_scroll, 1);

    connect(m_refresh, &QToolButton::clicked, this, [this]() {
        if (m_service) {
            // The result is not awaited here; new data reaches the dialog through the service's
            // changed() signal, which calls rebuild().
            spawn(m_service->refresh());
        }
    });
    connect(m_share, &QToolButton::clicked, this, [this]() { spawn(share()); });
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(&service, &AmsatStatusService::changed, this, &AmsatStatusDialog::rebuild);
    rebuild();
}

// Derives the header state from the service and m_sharing, so it can be called at any time. Each
// button is disabled exactly while its spinner shows. A service that is gone counts as not
// refreshing.
void AmsatStatusDialog::updateButtons() {
    const bool refreshing = m_service && m_service->isRefreshing();
    m_refresh->setEnabled(!refreshing);
    m_refreshSpinner->setVisible(refreshing);
    m_share->setEnabled(!m_sharing);
    m_shareSpinner->setVisible(m_sharing);
}

// The window and the row id are copied into members before rebuild() retires the widgets they may
// have come from. Without a window the row id is dropped too, whatever was passed, so an id never
// stays behind without its window.
void AmsatStatusDialog::selectWindow(const std::optional<AmsatDayCell>& window,
                                     const std::optional<QString>& rowId) {
    m_selected = window;
    m_selectedRowId = window ? rowId : std::nullopt;
    rebuild();
}

void AmsatStatusDialog::rebuild() {
    updateButtons();
    // Read before the old body is taken out, since swapping the widget changes the range of the
    // scroll bar.
    const int scroll = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() hands the old body back to us; setWidget() would otherwise delete it on the
    // spot. A rebuild is often started by a click inside that body, on the grid, the clear button
    // or the source button, and the sender must live until its signal has returned. Hence
    // deleteLater(), with hide() to remove it from view at once.
    QWidget* old = m_scroll->takeWidget();
    if (old != nullptr) {
        old->hide();
        old->deleteLater();
    }
    QWidget* content = buildContent();
    m_scroll->setWidget(content);
    // Never narrower than the content (the grid, a translated footer): the scroll area only
    // scrolls up and down, so anything wider would be cut off at one edge.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // 24 is the dialog's left and right margin of 12 each, and 4 is spare room. With a 16-px
    // scroll bar, content that needs 400 gives 400 + 24 + 16 + 4 = 444, while content that needs
    // 300 gives 344 and the width stays at 360. As it starts from kWidth each time, the dialog
    // also narrows again.
    setFixedWidth(qMax(kWidth, content->minimumSizeHint().width() + 24 + scrollBar + 4));
    // Grow with the content up to a height that still fits small screens; beyond it the body scrolls.
    const int available = width() - 24 - scrollBar;
    // Laid out for the width left beside a scroll bar, so a scroll bar that appears later (a
    // taller translation) narrows nothing that was already laid out wider.
    content->setMaximumWidth(available);
    // Wrapped labels grow taller as they get narrower, so the height is asked for the width really
    // available: 360 - 24 - 16 = 320 in the narrow case with a 16-px scroll bar. sizeHint() serves
    // a layout whose height does not depend on its width.
    const int needed = content->layout()->hasHeightForWidth()
                           ? content->layout()->totalHeightForWidth(available)
                           : content->sizeHint().height();
    // Content of 300 gives a minimum of 302; content of 700 is held at 480 and scrolls.
    m_scroll->setMinimumHeight(std::min(needed + 2, 480));
    // The bar limits the value to its current range, so an old position beyond the end of a
    // shorter body does no harm.
    m_scroll->verticalScrollBar()->setValue(scroll);
    // The width is fixed above, so only the height follows, down as well as up when a block
    // disappears.
    resize(width(), sizeHint().height());
}

// Builds the body from the service and the members, from top to bottom: grid or message, chosen
// window, modes without reports, footer, source note. The widget is returned without a parent; the
// caller gives it to the scroll area, which then owns it.
QWidget* AmsatStatusDialog::buildContent() {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto snapshot = m_service ? m_service->snapshot() : nullptr;
    const QDateTime now = nowUtcOr(m_platform.clock);
    // share() orders its rows with the same call, so the card lists them as the dialog does.
    const QList<AmsatRow> rows =
        amsatgrid::orderedRows(m_service ? m_service->rowsFor(m_name) : QList<AmsatRow>(), m_mode);

    QLabel* body = nullptr;
    // No snapshot, or no service, reads as still loading; a snapshot without rows for this name
    // reads as not tracked. `body` stays null only when there are rows, and that is what selects
    // the grid below.
    if (!snapshot) {
        body = textLabel(labels::tr(LabelKey::amsatLoadingActivity), content);
    } else if (rows.isEmpty()) {
        body = textLabel(labels::tr(LabelKey::amsatNotTrackedBody), content);
    }
    if (body != nullptr) {
        body->setObjectName(QStringLiteral("amsatBodyText"));
        column->addWidget(body);
    } else {
        QList<AmsatActivityGrid::Line> lines;
        for (const auto& row : rows) {
            // The id travels with the line because the grid hands it back in windowSelected, where
            // it becomes m_selectedRowId.
            lines.append({row.amsatId, amsattext::modeLabel(row.modeTag), row.cells});
        }
        std::optional<AmsatActivityGrid::Selection> selection;
        // The mark is described by row id, day and slot, not by a position in the list, so it can
        // be passed to the new grid even if the rows have changed order.
        if (m_selected && m_selectedRowId) {
            selection =
                AmsatActivityGrid::Selection{*m_selectedRowId, m_selected->dayUtc, m_selected->slotIndex};
        }
        auto* grid = new AmsatActivityGrid(lines, amsatgrid::visibleDays(rows), now, selection, true,
                                           palette().text().color(), content);
        connect(grid, &AmsatActivityGrid::windowSelected, this,
                [this](const AmsatDayCell& window, const QString& rowId) { selectWindow(window, rowId); });
        column->addWidget(grid);
    }

    // Depends on the selection alone, so the box also stays while the body shows a message in
    // place of the grid.
    if (m_selected) {
        auto* box = panel(QStringLiteral("amsatWindowDetail"), ThemeColors::panelHeaderColor(), content);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(10, 6, 6, 8);
        auto* top = new QHBoxLayout();
        auto* heading = textLabel(amsattext::windowHeading(m_selected->dayUtc, m_selected->slotIndex), box,
                                  12, QFont::Bold);
        heading->setObjectName(QStringLiteral("amsatWindowHeading"));
        top->addWidget(heading, 1);
        auto* clear = AppStyle::iconButton(QStringLiteral("close"), labels::tr(LabelKey::btnClose),
                                           QStringLiteral("amsatWindowClose"), box);
        clear->setIconSize(QSize(16, 16));
        connect(clear, &QToolButton::clicked, this, [this]() { selectWindow(std::nullopt, std::nullopt); });
        top->addWidget(clear);
        boxColumn->addLayout(top);
        QStringList lines;
        for (const auto& report : m_selected->reports) {
            lines.append(amsattext::reportLine(report, true));
        }
        // A window without reports gets a sentence of its own, so the box is not left blank under
        // its heading.
        auto* reports = textLabel(lines.isEmpty() ? labels::tr(LabelKey::amsatNoReportsInWindow)
                                                  : lines.join(QLatin1Char('\n')),
                                  box, 11);
        reports->setObjectName(QStringLiteral("amsatWindowReports"));
        boxColumn->addWidget(reports);
        column->addWidget(box);
    }

    // Left empty without rows, because the not-tracked message already covers that case.
    const QStringList dropdownOnly =
        snapshot && !rows.isEmpty() ? snapshot->dropdownOnlyModesFor(m_name) : QStringList();
    if (!dropdownOnly.isEmpty()) {
        QStringList modes;
        for (const QString& mode : dropdownOnly) {
            modes.append(amsattext::modeLabel(mode));
        }
        auto* line = textLabel(
            labels::trArgs(LabelKey::amsatNoReportsForModes, {{"modes", modes.join(QStringLiteral(", "))}}),
            content, 11);
        line->setObjectName(QStringLiteral("amsatDropdownOnly"));
        column->addWidget(line);
    }

    // Decides three things together: the icon, its colour and whether the stale note follows the
    // time. Without a service the data counts as stale.
    const bool fresh = m_service && m_service->isFresh();
    auto* footer = new QHBoxLayout();
    auto* stateIcon = new QLabel(content);
    stateIcon->setObjectName(fresh ? QStringLiteral("amsatFreshIcon") : QStringLiteral("amsatStaleIcon"));
    // The colours are written as alpha, red, green, blue, so the leading FF makes them opaque:
    // green when fresh, grey otherwise.
    stateIcon->setPixmap(IconFont::pixmap(fresh ? QStringLiteral("check_circle") : QStringLiteral("schedule"),
                                          16, QColor::fromRgba(fresh ? 0xFF388E3C : 0xFF757575),
                                          devicePixelRatioF()));
    footer->addWidget(stateIcon);
    auto* asOf = textLabel(
        amsattext::asOf(snapshot ? std::optional<QDateTime>(snapshot->fetchedAtUtc) : std::nullopt) +
            (fresh ? QString() : QStringLiteral("  ") + labels::tr(LabelKey::amsatStale)),
        content, 11);
    asOf->setObjectName(QStringLiteral("amsatFooterText"));
    footer->addWidget(asOf, 1);
    if (m_service && m_service->lastRefreshFailed()) {
        auto* failed = textLabel(labels::tr(LabelKey::amsatRefreshFailed), content, 11);
        failed->setObjectName(QStringLiteral("amsatRefreshFailed"));
        // Lands above the footer even though the footer's first widgets already exist, because the
        // footer layout joins the column only further down.
        column->addWidget(failed);
    }
    auto* source = new QToolButton(content);
    source->setObjectName(QStringLiteral("amsatSourceLink"));
    source->setText(labels::tr(LabelKey::amsatSource));
    source->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    source->setIcon(
        IconFont::icon(m_sourceOpen ? QStringLiteral("expand_less") : QStringLiteral("info_outline"),
                       ThemeColors::infoIconColor(), 16));
    source->setAutoRaise(true);
    source->setCheckable(true);
    source->setChecked(m_sourceOpen);
    // m_sourceOpen is the real state, not the button's own check mark: this button is discarded by
    // the rebuild, and its successor takes its icon and check mark from the member.
    connect(source, &QToolButton::clicked, this, [this]() {
        m_sourceOpen = !m_sourceOpen;
        rebuild();
    });
    footer->addWidget(source);
    column->addLayout(footer);

    if (m_sourceOpen) {
        auto* box = panel(QStringLiteral("amsatSourceBox"), ThemeColors::panelBackgroundColor(), content);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->addWidget(textLabel(labels::tr(LabelKey::amsatDialogActivityBody), box, 11));
        auto* indicator = textLabel(labels::tr(LabelKey::amsatDialogIndicatorBody), box, 11);
        QFont italic = indicator->font();
        italic.setItalic(true);
        indicator->setFont(italic);
        boxColumn->addWidget(indicator);
        column->addWidget(box);
    }
    // Takes up spare height, so the blocks stay together at the top.
    column->addStretch(1);
    return content;
}

// Runs as a coroutine and gives control back to the event loop at each co_await, so the dialog can
// be closed or rebuilt in between. What the card shows is collected before the first wait and does
// not change with a refresh that arrives later.
QCoro::Task<void> AmsatStatusDialog::share() {
    if (m_sharing || !m_service) {
        co_return;
    }
    // Set before the first wait, so that a second call during a running share returns at the check
    // above.
    m_sharing = true;
    updateButtons();
    // Lives in the coroutine frame, not in the dialog. After every wait it has to be tested before
    // a member or `this` is used, as the dialog may have been destroyed meanwhile.
    QPointer<AmsatStatusDialog> self(this);

    const auto snapshot = m_service->snapshot();
    const QList<AmsatRow> rows = amsatgrid::orderedRows(m_service->rowsFor(m_name), m_mode);
    AmsatShareCard::Data data;
    data.satelliteName = m_name;
    data.visibleDays = amsatgrid::visibleDays(rows);
    for (const auto& row : rows) {
        data.windowsByMode.append({row.modeTag, row.cells});
    }
    data.dropdownOnlyModes =
        snapshot && !rows.isEmpty() ? snapshot->dropdownOnlyModesFor(m_name) : QStringList();
    data.selectedWindow = m_selected;
    if (m_selected && !rows.isEmpty()) {
        // The card needs the mode of the chosen row. If no row has the stored id any more, for
        // example after a refresh, the first row stands in; rows is known not to be empty here, so
        // first() is valid.
        auto it = std::find_if(rows.begin(), rows.end(),
                               [this](const AmsatRow& r) { return r.amsatId == m_selectedRowId; });
        data.selectedModeTag = (it != rows.end() ? *it : rows.first()).modeTag;
    }
    if (snapshot) {
        data.fetchedAtUtc = snapshot->fetchedAtUtc;
    }
    data.amsatHost = Endpoints::hostOf(m_service->endpoints().amsatBase);
    data.nowUtc = nowUtcOr(m_platform.clock);

    // Laid out off screen; the frame owns it, so it goes whichever way the share ends.
    std::unique_ptr<AmsatShareCard> card = std::make_unique<AmsatShareCard>(data);
    // show() is needed for Qt to polish and lay out the card, and this attribute lets that happen
    // without a visible window.
    card->setAttribute(Qt::WA_DontShowOnScreen);
    card->move(-100000, -100000);
    card->show();
    try {
        // Gives the event loop time to handle the card's pending layout and style events before
        // the capture.
        co_await QCoro::sleepFor(std::chrono::milliseconds(220));
        if (!self) {
            co_return;
        }
        const auto png = captureBoundaryToPng(QPointer<QWidget>(card.get()), 3.0);
        // The picture is held in `png` by now, so the card need not stay alive while the share
        // sheet is open.
        card.reset();
        if (png) {
            // Both are needed: a folder to write to and a sheet to offer the file. fail() jumps to
            // the catch below, so the sharing flag is still reset.
            if (m_platform.paths == nullptr || m_platform.shareSheet == nullptr) {
                fail(labels::tr(LabelKey::shareUnavailable));
            }
            // The file name uses local time, while the card itself is given UTC.
            const QDateTime local = nowUtcOr(m_platform.clock).toLocalTime();
            const QString path =
                m_platform.paths->temporary() + QLatin1Char('/') + amsattext::exportFileName(m_name, local);
            QFile file(path);
            // A short write counts as a failure. flush() is checked too, because write() may only
            // fill QFile's buffer, and an error such as a full disk can show up when the buffer is
            // written out.
            if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.flush()) {
                fail(labels::trArgs(LabelKey::shareCouldNotWrite, {{"reason", file.errorString()}}));
            }
            file.close();
            const ShareResult result =
                co_await m_platform.shareSheet->share(shareRequestFor(path, m_name, this));
            if (!self) {
                co_return;
            }
            // Any result other than these two ends the share without a message.
            if (result == ShareResult::shared) {
                AppSnackBar::success(this, labels::tr(LabelKey::snackImageShared));
            } else if (result == ShareResult::unavailable) {
                fail(labels::tr(LabelKey::shareUnavailable));
            }
        }
    } catch (const std::exception& error) {
        // An exception can also arrive after the dialog is gone, when there is nowhere left to
        // show it.
        if (self) {
            AppSnackBar::warn(this,
                              labels::trArgs(LabelKey::snackShareFailed,
                                             {{"reason", sanitiseError(QString::fromUtf8(error.what()))}}));
        }
    }
    // Reached after success and failure alike. The early returns skip it either before the flag is
    // set or once the dialog no longer exists.
    if (self) {
        m_sharing = false;
        updateButtons();
    }
}
