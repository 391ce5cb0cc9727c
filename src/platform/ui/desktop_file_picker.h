#pragma once

#include "platform/file_picker.h"

// The system's open-file dialog, window-modal over the asking screen.
class DesktopFilePicker final : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickFile(QWidget* parent, QString title,
                                                 QStringList extensions) override;
};
