#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// Lets the user choose one existing file. `extensions` (without the dot) narrow what is offered;
// none when the user cancels.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickFile(QWidget* parent, QString title,
                                                         QStringList extensions) = 0;
};

// Saves an image where the user keeps pictures; answers the saved path.
class GallerySaver {
public:
    virtual ~GallerySaver() = default;
    virtual QCoro::Task<std::optional<QString>> saveImage(QByteArray png, QString fileName) = 0;
};
