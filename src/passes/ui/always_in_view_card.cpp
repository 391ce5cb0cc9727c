#include "passes/ui/always_in_view_card.h"

#include "i18n/globallables.h"
#include "passes/ui/pass_card.h"
#include "shell/card_text.h"
#include "shell/flow_layout.h"

#include <QLabel>
#include <QVBoxLayout>

AlwaysInViewCard::AlwaysInViewCard(const passes::SatelliteInView& satellite, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("alwaysInViewCard"));
    const QString chipText = labels::tr(LabelKey::alwaysInViewChip);
    setAccessibleName(satellite.satellite + QStringLiteral(": ") + chipText);
    setAccessibleDescription(text(satellite));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto* chipsHolder = new QWidget(this);
    auto* chips = new FlowLayout(chipsHolder, 6);
    chips->addWidget(passtexts::chip(satellite.satellite, QColor::fromRgba(0xFFE3F2FD),
                                     QColor::fromRgba(0xFF0D47A1), chipsHolder));
    chips->addWidget(
        passtexts::chip(chipText, QColor::fromRgba(0xFFC8E6C9), QColor::fromRgba(0xFF1B5E20), chipsHolder));
    column->addWidget(chipsHolder);
    QLabel* line =
        CardText::label(text(satellite), 13, QFont::Normal, this, QStringLiteral("alwaysInViewText"));
    line->setWordWrap(true);
    column->addWidget(line);
}

QString AlwaysInViewCard::text(const passes::SatelliteInView& satellite) {
    return labels::trArgs(LabelKey::alwaysInViewText,
                          {{"sat", satellite.satellite},
                           {"azimuth", passtexts::azimuthShown(satellite.view.azimuthDeg)},
                           {"elevation", passtexts::elevationShown(satellite.view.elevationDeg)}});
}

void AlwaysInViewCard::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    passtexts::paintCardFrame(this);
}
