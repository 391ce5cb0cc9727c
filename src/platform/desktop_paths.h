#pragma once

#include "platform/paths.h"

// Folders from QStandardPaths. KESTROVA_DATA_DIR, when set, replaces the data
// folder (documents) for local runs and tests.
class DesktopPaths final : public Paths {
public:
    DesktopPaths();
    QString documents() const override;
    QString temporary() const override;
    QString cache() const override;
    QString downloads() const override;
    QString pictures() const override;

private:
    QString m_documents;
};
