#include "shell/master_page.h"

#include "core/async.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "i18n/globallables.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/frame_callbacks.h"
#include "shell/icon_font.h"
#include "shell/navigator.h"
#include "shell/placeholder_page.h"
#include "shell/theme_colors.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
struct Destination {
    LabelKey label;
    const char* icon;
    const char* className;
};

// Bar order: the index is the position in the bar and in the page stack.
constexpr Destination kDestinations[MasterPage::kDestinationCount] = {
    {LabelKey::navMap, "public", "GridLocatorPage"},
    {LabelKey::navOneSat, "satellite_alt", "HomePage"},
    {LabelKey::navManySats, "satellite", "PrepareFieldTripPage"},
    {LabelKey::navNewQso, "message", "HomePage2"},
    {LabelKey::navSettings, "settings", "SettingsPage"},
    {LabelKey::navAbout, "info", "AboutPage"},
};

constexpr int kLeadingWidth = 70;
constexpr int kBellSize = 32;

QPixmap roundBell(qreal ratio) {
    // The notifications button: a bell on a round badge with a thin border.
    QPixmap pixmap(QSize(kBellSize, kBellSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0.5, 0.5, kBellSize - 1, kBellSize - 1);
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(0xFFFFC107));
    fill.setColorAt(1, QColor::fromRgba(0xFFFF8F00));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor::fromRgba(0xFF1E508C), 1));
    painter.drawEllipse(circle);
    painter.drawPixmap(QRect(6, 6, 20, 20),
                       IconFont::pixmap(QStringLiteral("notifications"), 20, Qt::white, ratio));
    return pixmap;
}
} // namespace

// One item of the bottom navigation bar: a white icon on a filled circle over its label.
class NavItem : public QAbstractButton {
public:
    NavItem(int index, QWidget* parent)
        : QAbstractButton(parent)
        , m_index(index) {
        setObjectName(QStringLiteral("nav_") + labels::keyName(kDestinations[index].label));
        setCheckable(true);
        // Reached with Tab; a mouse click does not leave a focus frame behind.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void retranslate() {
        setText(labels::tr(kDestinations[m_index].label));
        setAccessibleName(text());
        setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(text()).arg(m_index + 1));
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = GlobalData::isDarkMode;
        const int circle = 30;
        const QRect disc((width() - circle) / 2, 6, circle, circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor::fromRgba(0xFF3C648C) : QColor::fromRgba(ThemeColors::blue));
        painter.drawEllipse(disc);
        painter.drawPixmap(disc.adjusted(5, 5, -5, -5),
                           IconFont::pixmap(QString::fromLatin1(kDestinations[m_index].icon), 20, Qt::white,
                                            devicePixelRatioF()));
        const bool selected = isChecked();
        const QRect textRect(2, disc.bottom() + 2, width() - 4, height() - disc.bottom() - 4);
        // A word wider than the item ("Einstellungen" at a large text scale in a narrow window) is
        // drawn smaller until it fits, instead of being cut at both ends.
        QFont font = labelFont(selected);
        const QStringList words = text().split(u' ', Qt::SkipEmptyParts);
        const auto widestWord = [&words](const QFont& f) {
            const QFontMetrics m(f);
            int widest = 0;
            for (const QString& word : words) {
                widest = std::max(widest, m.horizontalAdvance(word));
            }
            return widest;
        };
        constexpr int kSmallestPixels = 8;
        while (font.pixelSize() > kSmallestPixels && widestWord(font) > textRect.width()) {
            font.setPixelSize(font.pixelSize() - 1);
        }
        painter.setFont(font);
        const QColor color = selected ? ThemeColors::navLabelSelectedColor() : ThemeColors::navLabelColor();
        painter.setPen(color);
        // A long label (a large text scale, a narrow window) takes a second line before it is shortened.
        const QFontMetrics metrics = painter.fontMetrics();
        QString shown = text();
        if (metrics.boundingRect(textRect, Qt::AlignHCenter | Qt::TextWordWrap, shown).height() >
            textRect.height()) {
            shown = metrics.elidedText(shown, Qt::ElideRight, textRect.width());
        }
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
        if (AppStyle::showsFocusFrame(this)) {
            painter.setPen(QPen(color, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 6, 6);
        }
    }

    // Room for the disc and two lines of the label at the current text scale.
    QSize sizeHint() const override {
        const QFontMetrics metrics(labelFont(true));
        return {64, 6 + 30 + 2 + 2 * metrics.lineSpacing() + 4};
    }
    QSize minimumSizeHint() const override { return {48, sizeHint().height()}; }

    // Both states readable on a desktop screen; the selected one stands out by weight and colour.
    static QFont labelFont(bool selected) {
        return AppStyle::textFont(selected ? 11 : 10, selected ? QFont::Bold : QFont::Normal);
    }

private:
    int m_index;
};

Background::Background(QWidget* child, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

void Background::paintEvent(QPaintEvent* event) {
    const QColor start = ThemeColors::backgroundGradientStart();
    const QColor end = ThemeColors::backgroundGradientEnd();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_gradient.size() != pixels || m_gradient.devicePixelRatioF() != ratio || m_start != start.rgba() ||
        m_end != end.rgba()) {
        m_gradient = QPixmap(pixels);
        m_gradient.setDevicePixelRatio(ratio);
        QPainter fill(&m_gradient);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, end);
        fill.fillRect(rect(), gradient);
        m_start = start.rgba();
        m_end = end.rgba();
    }
    QPainter painter(this);
    for (const QRect& part : event->region()) {
        painter.drawPixmap(part, m_gradient,
                           QRectF(QRectF(part).topLeft() * ratio, QSizeF(part.size()) * ratio));
    }
}

MasterPage::MasterPage(ShellHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("MasterPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Application bar: gauge slot, title, notifications button.
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("appBar"));
    m_appBar->setAttribute(Qt::WA_StyledBackground, true);
    m_appBar->setFixedHeight(56);
    auto* bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 4, 12, 4);
    m_counterSlot = new QWidget(m_appBar);
    m_counterSlot->setObjectName(QStringLiteral("apiHitCounterSlot"));
    // At least the gauge's width; wider when its caption needs it (a large text scale).
    m_counterSlot->setMinimumWidth(kLeadingWidth);
    m_counterSlot->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* slotLayout = new QHBoxLayout(m_counterSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    if (m_hooks.counterBar) {
        slotLayout->addWidget(m_hooks.counterBar(m_counterSlot));
    }
    m_title = new QLabel(m_appBar);
    m_title->setObjectName(QStringLiteral("appTitleLabel"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    AppStyle::setTextRole(m_title, 21, QFont::Bold, true);
    m_notificationsButton = new QToolButton(m_appBar);
    m_notificationsButton->setObjectName(QStringLiteral("notificationsButton"));
    m_notificationsButton->setAutoRaise(true);
    m_notificationsButton->setIconSize(QSize(kBellSize, kBellSize));
    m_notificationsButton->setCursor(Qt::PointingHandCursor);
    connect(m_notificationsButton, &QToolButton::clicked, this, &MasterPage::openNotifications);
    bar->addWidget(m_counterSlot);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_notificationsButton);
    // Balance the button on the left so the title stays centred.
    layout->addWidget(m_appBar);

    // Body: every destination created now and kept for the life of the shell.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("destinationStack"));
    for (int i = 0; i < kDestinationCount; ++i) {
        QWidget* page = m_hooks.destinations[i] ? m_hooks.destinations[i](m_stack) : nullptr;
        if (page == nullptr) {
            page = new PlaceholderPage(QString::fromLatin1(kDestinations[i].className),
                                       labels::tr(kDestinations[i].label), m_stack);
        }
        m_stack->addWidget(page);
    }
    layout->addWidget(new Background(m_stack, this), 1);

    // Bottom navigation.
    m_navBar = new QWidget(this);
    m_navBar->setObjectName(QStringLiteral("bottomNavBar"));
    m_navBar->setAttribute(Qt::WA_StyledBackground, true);
    auto* nav = new QHBoxLayout(m_navBar);
    nav->setContentsMargins(4, 2, 4, 2);
    nav->setSpacing(0);
    for (int i = 0; i < kDestinationCount; ++i) {
        auto* item = new NavItem(i, m_navBar);
        connect(item, &QAbstractButton::clicked, this, [this, i] { setCurrentIndex(i); });
        nav->addWidget(item);
        m_navItems.append(item);
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { setCurrentIndex(i); });
    }
    m_navItems.first()->setChecked(true);
    layout->addWidget(m_navBar);

    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, &MasterPage::applyTheme);
    if (m_hooks.removeExpiredServiceEvents) {
        spawn(m_hooks.removeExpiredServiceEvents());
    }
    applyTheme();
}

int MasterPage::currentIndex() const {
    return m_stack->currentIndex();
}

void MasterPage::setCurrentIndex(int index) {
    if (index < 0 || index >= kDestinationCount) {
        return;
    }
    for (int i = 0; i < m_navItems.size(); ++i) {
        m_navItems[i]->setChecked(i == index);
    }
    if (index == m_stack->currentIndex()) {
        return;
    }
    m_stack->setCurrentIndex(index);
    tellMapVisibility();
    Q_EMIT currentIndexChanged(index);
}

QWidget* MasterPage::destination(int index) const {
    return m_stack->widget(index);
}

void MasterPage::openNotifications() {
    AppWindow* window = AppWindow::of(this);
    if (window == nullptr) {
        return;
    }
    QWidget* page = m_hooks.notificationsPage ? m_hooks.notificationsPage() : nullptr;
    if (page == nullptr) {
        page = new PushedPage(QStringLiteral("NotificationListPage"), labels::tr(LabelKey::pageNotifications),
                              new PlaceholderPage(QStringLiteral("notificationListBody"),
                                                  labels::tr(LabelKey::pageNotifications)));
    }
    window->push(page);
}

void MasterPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tellMapVisibility();
    if (m_firstFrameHooksRegistered) {
        return;
    }
    m_firstFrameHooksRegistered = true;
    afterNextFrame(window(), this, [this] { maybeShowInitError(); });
    afterNextFrame(window(), this, [this] { maybeShowTip(); });
}

void MasterPage::tellMapVisibility() {
    // The map runs its timers only while it is the destination in view; a page
    // pushed above the shell hides the shell, and popping it shows it again.
    QWidget* map = m_stack->widget(0);
    if (map->metaObject()->indexOfMethod("setVisibleDestination(bool)") < 0) {
        return;
    }
    QMetaObject::invokeMethod(map, "setVisibleDestination", Qt::DirectConnection,
                              Q_ARG(bool, isVisible() && m_stack->currentIndex() == 0));
}

void MasterPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tellMapVisibility();
}

void MasterPage::maybeShowInitError() {
    if (!GlobalData::initError.has_value()) {
        if (GlobalData::startupNotice.has_value()) {
            AppSnackBar::warn(this, *GlobalData::startupNotice, 10000);
            GlobalData::startupNotice.reset();
        }
        return;
    }
    GlobalData::initError.reset();
    AppSnackBar::showColored(this, initErrorMessage(), 6000, QColor(0xFF, 0x57, 0x22), Qt::white);
}

void MasterPage::maybeShowTip() {
    if (m_hooks.maybeShowTip) {
        spawn(m_hooks.maybeShowTip(this));
    }
}

void MasterPage::applyTheme() {
    m_appBar->setStyleSheet(AppStyle::barSheet(QStringLiteral("appBar")) +
                            QStringLiteral(" #appTitleLabel { color: white; }"));
    m_navBar->setStyleSheet(QStringLiteral("#bottomNavBar { background: %1; }")
                                .arg(AppStyle::css(ThemeColors::bottomNavBarColor())));
    m_title->setText(labels::tr(LabelKey::appTitle));
    // The bars mirror with a right-to-left language.
    const Qt::LayoutDirection direction =
        labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight;
    m_appBar->setLayoutDirection(direction);
    m_navBar->setLayoutDirection(direction);
    QIcon bell;
    bell.addPixmap(roundBell(1.0));
    bell.addPixmap(roundBell(2.0));
    m_notificationsButton->setIcon(bell);
    m_notificationsButton->setToolTip(labels::tr(LabelKey::pageNotifications));
    m_notificationsButton->setAccessibleName(labels::tr(LabelKey::pageNotifications));
    for (NavItem* item : m_navItems) {
        item->retranslate();
    }
    for (int i = 0; i < kDestinationCount; ++i) {
        if (auto* placeholder = qobject_cast<PlaceholderPage*>(m_stack->widget(i))) {
            placeholder->setTitle(labels::tr(kDestinations[i].label));
        }
    }
    update();
}
