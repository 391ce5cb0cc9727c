#include "settings/ui/settings_dialogs.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "platform/url_launcher.h"
#include "settings/ui/settings_page.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_style.h"
#include "shell/confirm_dialog.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {
using DialogParts::filledButton;
using DialogParts::iconTextRow;
using DialogParts::outlinedButton;
using DialogParts::textLabel;

// A tinted box of the APRS dialog: a title and a text, with an optional extra widget.
QFrame* tintedBox(const QString& objectName, QRgb tint, const QString& title, const QString& body,
                  QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    const QColor base = QColor::fromRgba(tint);
    QColor fill = base;
    fill.setAlphaF(GlobalData::isDarkMode ? 0.25f : 0.14f);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(objectName, AppStyle::css(fill), AppStyle::css(base)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    if (!title.isEmpty()) {
        layout->addWidget(textLabel(title, 14, QFont::Bold, box));
    }
    layout->addWidget(textLabel(body, 13, QFont::Normal, box));
    return box;
}

template <typename Dialog>
Dialog* present(Dialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
} // namespace

// ---------------------------------------------------------------------------

WrappingLink::WrappingLink(const QString& text, const QColor& color, QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    AppStyle::setTextRole(this, 13, QFont::DemiBold);
    setStyleSheet(QStringLiteral("QLabel { color: %1; text-decoration: underline; background: transparent; }"
                                 "QLabel:focus { border: 1px dotted %1; }")
                      .arg(AppStyle::css(color)));
    setAccessibleName(text);
}

void WrappingLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) {
        Q_EMIT activated();
    }
}

void WrappingLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT activated();
        return;
    }
    QLabel::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

namespace SettingsDialogs {

SettingsDialog* showGridFormat(QWidget* context) {
    auto* dialog = new SettingsDialog(QStringLiteral("gridFormatDialog"), context, true);
    dialog->addTitle(QStringLiteral("grid_on"), ThemeColors::infoIconColor(),
                     labels::tr(LabelKey::dialogGridFormatTitle));
    dialog->addRow(QStringLiteral("public"), labels::tr(LabelKey::dialogGridMaidenhead));
    const auto valid = [dialog](const QString& example) {
        dialog->addRow(QStringLiteral("check_circle"),
                       labels::trArgs(LabelKey::dialogValidExample, {{"example", example}}));
    };
    for (const char* example : {"LL93eo33DD", "LL93eo33", "LL93eo", "LL93"}) {
        const QString code = QLatin1String(example);
        valid(labels::trArgs(LabelKey::dialogGridExample,
                             {{"example", code}, {"count", QString::number(code.size())}}));
    }
    dialog->addRow(QStringLiteral("place"), labels::tr(LabelKey::dialogGridLatLong));
    valid(QStringLiteral("23.5880, 58.3829"));
    valid(QStringLiteral("40.7128, -74.0060"));
    dialog->addGotIt();
    return present(dialog);
}

SettingsDialog* showApiKey(QWidget* context, const Endpoints& endpoints) {
    auto* dialog = new SettingsDialog(QStringLiteral("apiKeyDialog"), context, true);
    dialog->addTitle(QStringLiteral("public"), ThemeColors::infoIconColor(),
                     labels::tr(LabelKey::dialogApiTitleMultiSat));
    dialog->addRow(QStringLiteral("vpn_key"), labels::tr(LabelKey::dialogApiNeedsKey));
    dialog->addRow(
        QStringLiteral("card_giftcard"),
        labels::trArgs(LabelKey::dialogApiGetFree, {{"host", Endpoints::hostOf(endpoints.n2yoWebSite)}}));
    dialog->addRow(QStringLiteral("link"), endpoints.n2yoApiPage);
    dialog->addRow(QStringLiteral("speed"), labels::tr(LabelKey::dialogApiFreeTier));
    dialog->addRow(QStringLiteral("equalizer"), labels::tr(LabelKey::dialogApiHitsIndicator));
    dialog->addRow(QStringLiteral("schedule"), labels::tr(LabelKey::dialogApiHitsReset));
    dialog->addGotIt();
    return present(dialog);
}

SettingsDialog* showMinAngle(QWidget* context) {
    auto* dialog = new SettingsDialog(QStringLiteral("minAngleDialog"), context, true);
    dialog->addTitle(QStringLiteral("terrain"), ThemeColors::infoIconColor(),
                     labels::tr(LabelKey::dialogMinAngleTitle));
    dialog->addRow(QStringLiteral("filter_list"), labels::tr(LabelKey::dialogMinAngleFilter));
    dialog->addRow(QStringLiteral("panorama_horizontal"), labels::tr(LabelKey::dialogMinAngleHorizon));
    dialog->addRow(QStringLiteral("star"), labels::tr(LabelKey::dialogMinAngleGood));
    dialog->addRow(QStringLiteral("vertical_align_top"), labels::tr(LabelKey::dialogMinAngleOverhead));
    dialog->addRow(QStringLiteral("trending_up"), labels::tr(LabelKey::dialogMinAngleHigherBetter));
    dialog->addGotIt();
    return present(dialog);
}

SettingsDialog* showAlertTiming(QWidget* context) {
    auto* dialog = new SettingsDialog(QStringLiteral("alertTimingDialog"), context, true);
    dialog->addTitle(QStringLiteral("alarm"), ThemeColors::infoIconColor(),
                     labels::tr(LabelKey::dialogAlertTitle));
    dialog->addRow(QStringLiteral("notifications_active"), labels::tr(LabelKey::dialogAlertHowEarly));
    dialog->addRow(QStringLiteral("flash_on"), labels::tr(LabelKey::dialogAlertFive));
    dialog->addRow(QStringLiteral("build"), labels::tr(LabelKey::dialogAlertFifteen));
    dialog->addRow(QStringLiteral("hourglass_full"), labels::tr(LabelKey::dialogAlertMax));
    dialog->addRow(QStringLiteral("settings_input_antenna"), labels::tr(LabelKey::dialogAlertGivesTime));
    dialog->addGotIt();
    return present(dialog);
}

SettingsDialog* showTipsInfo(QWidget* context) {
    auto* dialog = new SettingsDialog(QStringLiteral("tipsInfoDialog"), context, true);
    dialog->addTitle(QStringLiteral("lightbulb_outline"), QColor::fromRgba(0xFFFFCA28),
                     labels::tr(LabelKey::dialogTipsTitle));
    dialog->addRow(QStringLiteral("launch"), labels::tr(LabelKey::dialogTipsOnLaunch));
    dialog->addRow(QStringLiteral("date_range"), labels::tr(LabelKey::dialogTipsFreq));
    dialog->addRow(QStringLiteral("loop"), labels::tr(LabelKey::dialogTipsCycle));
    dialog->addRow(QStringLiteral("block"), labels::tr(LabelKey::dialogTipsNeverShow));
    dialog->addRow(QStringLiteral("refresh"), labels::tr(LabelKey::dialogTipsReEnable));
    dialog->addGotIt();
    return present(dialog);
}

SettingsDialog* showAprs(QWidget* context, UrlLauncher* launcher, const Endpoints& endpoints) {
    auto* dialog = new SettingsDialog(QStringLiteral("aprsDialog"), context, true);
    // Seven rows and three boxes do not fit a small window: the body scrolls.
    dialog->addTitle(QStringLiteral("settings_input_antenna"), QColor::fromRgba(0xFFB388FF),
                     labels::tr(LabelKey::dialogAprsTitle));
    QScrollArea* scroll = AppStyle::verticalScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("aprsDialogScroll"));
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    const QPair<const char*, LabelKey> rows[] = {
        {"person_pin", LabelKey::dialogAprsOnlyOwn},  {"build", LabelKey::dialogAprsTesting},
        {"history", LabelKey::dialogAprsLast60},      {"touch_app", LabelKey::dialogAprsTapTower},
        {"navigation", LabelKey::dialogAprsDistance}, {"pause_circle_outline", LabelKey::dialogAprsAutoPause},
        {"hearing", LabelKey::dialogAprsHeardBy},
    };
    for (const auto& [icon, key] : rows) {
        column->addLayout(iconTextRow(QLatin1String(icon), labels::tr(key), body));
    }
    column->addWidget(tintedBox(QStringLiteral("aprsCallsignBox"), 0xFF512DA8,
                                labels::tr(LabelKey::aprsCallsignRequiredTitle),
                                labels::tr(LabelKey::aprsCallsignRequiredBody), body));
    QFrame* keyBox =
        tintedBox(QStringLiteral("aprsKeyBox"), 0xFF9C27B0, labels::tr(LabelKey::aprsFiKeyOptionalTitle),
                  labels::tr(LabelKey::aprsFiKeyOptionalBody), body);
    const QColor linkColor =
        GlobalData::isDarkMode ? QColor::fromRgba(0xFFCE93D8) : QColor::fromRgba(0xFF6A1B9A);
    auto* link = new WrappingLink(
        labels::trArgs(LabelKey::dialogAprsGetFreeKeyLink, {{"url", endpoints.beaconwebAccountPage}}),
        linkColor, keyBox);
    link->setObjectName(QStringLiteral("dialogAprsGetFreeKeyLink"));
    const QUrl page(endpoints.beaconwebAccountPage);
    QObject::connect(link, &WrappingLink::activated, dialog, [launcher, page] {
        // Only a web page of the build's own settings is handed to the browser.
        if (launcher != nullptr && page.isValid() &&
            (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http"))) {
            launcher->open(page);
        }
    });
    keyBox->layout()->addWidget(link);
    column->addWidget(keyBox);
    column->addWidget(tintedBox(QStringLiteral("aprsPrivacyBox"), 0xFFFF9800, QString(),
                                labels::tr(LabelKey::dialogAprsPrivacy), body));
    scroll->setWidget(body);
    dialog->content()->addWidget(scroll, 1);
    dialog->addGotIt();
    const int windowHeight = context != nullptr ? context->window()->height() : 800;
    dialog->setMaximumHeight(qMax(320, static_cast<int>(windowHeight * 0.85)));
    dialog->resize(dialog->width(), dialog->maximumHeight());
    return present(dialog);
}

QCoro::Task<bool> confirmReset(QWidget* context) {
    QPointer<SettingsDialog> dialog =
        new SettingsDialog(QStringLiteral("resetConfirmDialog"), context, false);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addTitle(QStringLiteral("warning"), QColor::fromRgba(0xFFFFA000),
                     labels::tr(LabelKey::dialogResetTitle));
    auto* divider = new QFrame(dialog);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppStyle::css(ThemeColors::dialogBorderColor())));
    dialog->content()->addWidget(divider);
    QLabel* text = textLabel(labels::tr(LabelKey::dialogResetBody), 14, QFont::Normal, dialog);
    text->setObjectName(QStringLiteral("resetText"));
    dialog->content()->addWidget(text);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* cancel =
        outlinedButton(QStringLiteral("btnCancel"), labels::tr(LabelKey::btnCancel), dialog);
    QPushButton* reset = filledButton(QStringLiteral("btnReset"), labels::tr(LabelKey::btnReset),
                                      QColor::fromRgba(0xFFD32F2F), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(reset, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(reset);
    dialog->content()->addLayout(buttons);
    // The safe answer is the one Enter gives.
    cancel->setDefault(true);
    cancel->setFocus();
    co_return co_await openAndAwaitAccepted(dialog.data());
}

} // namespace SettingsDialogs

// ---------------------------------------------------------------------------

EasyViewDialog::EasyViewDialog(SettingsPage* page)
    : SettingsDialog(QStringLiteral("easyViewDialog"), page, false)
    , m_page(page)
    , m_copy(page->state().satelliteSelections) {
    addTitle(QStringLiteral("search"), ThemeColors::infoIconColor(), labels::tr(LabelKey::sectionSatellites));

    auto* legend = new QHBoxLayout();
    legend->setSpacing(6);
    for (const SatelliteTypeInfo& type : SatelliteTypes::all()) {
        auto* chip = new LegendChip(type.type, true, this);
        connect(chip, &LegendChip::clicked, m_page, [this, t = type.type] { m_page->toggleTypeFilter(t); });
        legend->addWidget(chip);
        m_chips.append(chip);
    }
    legend->addStretch();
    content()->addLayout(legend);

    auto* quick = new QHBoxLayout();
    QPushButton* allOn =
        outlinedButton(QStringLiteral("satellitesAllOn"), labels::tr(LabelKey::satellitesAllOn), this);
    QPushButton* allOff =
        outlinedButton(QStringLiteral("satellitesAllOff"), labels::tr(LabelKey::satellitesAllOff), this);
    connect(allOn, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(allOff, &QPushButton::clicked, this, [this] { setAll(false); });
    quick->addWidget(allOn);
    quick->addWidget(allOff);
    quick->addStretch();
    content()->addLayout(quick);

    QScrollArea* scroll = AppStyle::verticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("easyViewScroll"));
    m_list = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 6, 0);
    m_rows->setSpacing(4);
    scroll->setWidget(m_list);
    content()->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* cancel = outlinedButton(QStringLiteral("btnCancel"), labels::tr(LabelKey::btnCancel), this);
    QPushButton* apply = filledButton(QStringLiteral("btnApply"), labels::tr(LabelKey::btnApply),
                                      QColor::fromRgba(0xFF43A047), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] {
        m_page->replaceSatelliteSelections(m_copy);
        accept();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    content()->addLayout(buttons);

    connect(m_page, &SettingsPage::typeFilterChanged, this, [this] {
        refreshChips();
        rebuildList();
    });
    refreshChips();
    rebuildList();
    const int windowHeight = page->window()->height();
    setFixedHeight(qMax(320, static_cast<int>(windowHeight * 0.85)));
    apply->setDefault(true);
}

void EasyViewDialog::refreshChips() {
    const std::optional<SatelliteType> filter = m_page->state().typeFilter;
    for (LegendChip* chip : m_chips) {
        chip->setFilterState(filter == chip->type(), filter.has_value() && filter != chip->type());
    }
}

void EasyViewDialog::setAll(bool enabled) {
    for (auto& entry : m_copy) {
        entry.second = enabled;
    }
    for (QCheckBox* box : m_list->findChildren<QCheckBox*>()) {
        box->setChecked(enabled);
    }
}

void EasyViewDialog::restyleRow(QWidget* row, bool enabled) {
    // Enabled rows stand out brighter and framed on either gradient.
    const bool dark = GlobalData::isDarkMode;
    QColor fill(Qt::white);
    fill.setAlphaF(enabled ? (dark ? 0.14f : 0.6f) : (dark ? 0.03f : 0.15f));
    QColor border = ThemeColors::infoIconColor();
    border.setAlphaF(enabled ? 0.9f : 0.0f);
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(row->objectName(), AppStyle::css(fill), AppStyle::css(border)));
}

void EasyViewDialog::rebuildList() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<SatelliteType> filter = m_page->state().typeFilter;
    const bool dark = GlobalData::isDarkMode;
    for (int i = 0; i < m_copy.size(); ++i) {
        const QString& name = m_copy[i].first;
        if (!SatelliteTypes::satellitePassesFilter(name, filter)) {
            continue;
        }
        auto* row = new QFrame(m_list);
        row->setObjectName(QStringLiteral("easyRow_%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(6);
        auto* box = new QCheckBox(name, row);
        box->setObjectName(QStringLiteral("easy_") + name);
        box->setChecked(m_copy[i].second);
        AppStyle::setTextRole(box, 15,
                              SatelliteTypes::hasSpecialService(name) ? QFont::DemiBold : QFont::Normal);
        SettingsWidgets::setTextColor(box, SatelliteTypes::getSatelliteLabelColor(name, dark));
        line->addWidget(box, 1);
        QList<QString> badges{SatelliteTypes::modeBadge(name)};
        QList<QColor> colours{SatelliteTypes::primaryType(name)
                                  ? SatelliteTypes::color(*SatelliteTypes::primaryType(name), dark)
                                  : SatelliteTypes::ordinaryTextColor(dark)};
        for (SatelliteType extra : SatelliteTypes::extraTypes(name)) {
            // "Music" is a word, the other badges are abbreviations of the trade.
            badges.append(extra == SatelliteType::music
                              ? SatelliteTypes::displayName(extra)
                              : QString::fromLatin1(SatelliteTypes::info(extra).badge));
            colours.append(SatelliteTypes::color(extra, dark));
        }
        for (int b = 0; b < badges.size(); ++b) {
            auto* badge = new QLabel(badges[b], row);
            badge->setObjectName(QStringLiteral("badge"));
            badge->setTextFormat(Qt::PlainText);
            AppStyle::setTextRole(badge, 11, QFont::Bold);
            QColor fill = colours[b];
            fill.setAlphaF(0.18f);
            badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1;"
                                                " border-radius: 6px; padding: 1px 6px; }")
                                     .arg(AppStyle::css(colours[b]), AppStyle::css(fill)));
            line->addWidget(badge);
        }
        restyleRow(row, m_copy[i].second);
        connect(box, &QCheckBox::toggled, this, [this, i, row](bool on) {
            m_copy[i].second = on;
            restyleRow(row, on);
        });
        m_rows->addWidget(row);
    }
    m_rows->addStretch();
}
