#pragma once

#include <QValidator>

// Upper-cases a line edit's text as the user types. Letters are mapped one to
// one, so the cursor and the selection stay where they were.
class UpperCaseTextFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

    static QString format(const QString& text);
};
