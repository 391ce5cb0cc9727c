#pragma once

class Platform;
class QsoStorageManager;
class SettingsManager;

// What the QSO log screens work with.
struct QsoScreenServices {
    SettingsManager* settings = nullptr;
    QsoStorageManager* store = nullptr;
    const Platform* platform = nullptr; // clock, share sheet, file picker, folders
};
