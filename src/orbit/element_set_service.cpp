#include "orbit/element_set_service.h"

#include "core/error_sanitizer.h"
#include "core/http_helpers.h"

namespace orbit {

namespace {
bool looksLikeHtml(const QByteArray& body) {
    const QByteArray head = body.left(512).trimmed().toLower();
    return head.startsWith('<') || head.contains("<html") || head.contains("<!doctype");
}

ElementSetAnswer failure(ElementFetch outcome, QString detail) {
    return {outcome, std::nullopt, std::move(detail)};
}
} // namespace

std::optional<ElementSetAnswer> unreadableAnswer(const HttpResult& result, const char* service, qint64 cap) {
    switch (result.failure) {
    case HttpFailure::none:
        break;
    case HttpFailure::tooLarge:
        return failure(ElementFetch::tooLarge,
                       QStringLiteral("%1 answer larger than %2 bytes").arg(QLatin1String(service)).arg(cap));
    default:
        return failure(ElementFetch::network,
                       QStringLiteral("%1: %2").arg(QLatin1String(service), sanitiseError(result.detail)));
    }
    if (result.status != 200) {
        return failure(ElementFetch::httpStatus,
                       QStringLiteral("%1 HTTP %2").arg(QLatin1String(service)).arg(result.status));
    }
    if (looksLikeHtml(result.body)) {
        return failure(ElementFetch::html,
                       QStringLiteral("%1 answered with a web page").arg(QLatin1String(service)));
    }
    return std::nullopt;
}

} // namespace orbit
