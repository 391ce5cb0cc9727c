#pragma once

#include "platform/file_picker.h"

#include <QList>
#include <QStringList>

#include <utility>

// Answers each request with a programmable path (none: the user cancelled) and records it.
class FakeFilePicker final : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickFile(QWidget*, QString title, QStringList extensions) override {
        titles.append(title);
        offered.append(extensions);
        co_return std::as_const(answer); // a returned member would be moved out
    }
    std::optional<QString> answer;
    QStringList titles;
    QList<QStringList> offered;
};
