#pragma once

// Keeps a locator in its conventional case while it is typed: field letters (characters 1-2) and
// extended-subsquare letters (9-10) upper case, subsquare letters (5-6) lower case. Nothing is
// filtered out and the length is not limited; other validation belongs to whoever reads the field.
//
// Install on a line edit with lineEdit->setValidator(new MaidenheadGridFormatter(lineEdit)).
// An edit that is already in conventional case is kept as typed (cursor and selection included);
// an edit that needs rewriting is replaced by the rewritten text with the cursor at its end.
// The validator also applies to text set by the program, so a stored grid shows conventionally.

#include <QValidator>

class MaidenheadGridFormatter : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    // The same case rule for a grid that is only shown ("ll93EO" -> "LL93eo").
    static QString format(const QString& text);

    State validate(QString& input, int& pos) const override;
};
