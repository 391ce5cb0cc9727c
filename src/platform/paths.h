#pragma once

#include <QString>

// The folders the application writes to. Each answer exists when returned.
class Paths {
public:
    virtual ~Paths() = default;
    // The application's own data folder: QSO log, caches, preferences.
    virtual QString documents() const = 0;
    // A folder owned by this application inside the system temporary folder,
    // so clean-ups never touch another program's files.
    virtual QString temporary() const = 0;
    // Files that may be thrown away and fetched again (map tiles).
    virtual QString cache() const = 0;
    virtual QString downloads() const = 0;
    virtual QString pictures() const = 0;
};
