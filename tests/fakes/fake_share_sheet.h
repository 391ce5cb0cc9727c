#pragma once

#include "platform/share_sheet.h"

#include <QList>

#include <stdexcept>

// Records every share request and answers with a programmable result, or throws.
class FakeShareSheet final : public ShareSheet {
public:
    QCoro::Task<ShareResult> share(ShareRequest request) override {
        requests.append(request);
        if (!failWith.isEmpty()) {
            throw std::runtime_error(failWith.toStdString());
        }
        co_return result;
    }

    ShareResult result = ShareResult::shared;
    QString failWith; // when set, share() throws with this text
    QList<ShareRequest> requests;
};
