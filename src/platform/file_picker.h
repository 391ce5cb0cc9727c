#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// Lets the user choose one existing file by extension (without the dot).
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickFile(QWidget* parent, QString extension) = 0;
};

// Saves an image where the user keeps pictures; answers the saved path.
class GallerySaver {
public:
    virtual ~GallerySaver() = default;
    virtual QCoro::Task<std::optional<QString>> saveImage(QByteArray png, QString fileName) = 0;
};
