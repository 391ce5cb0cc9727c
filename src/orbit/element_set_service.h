#pragma once

// A service that answers with the element set of one satellite at a time (N2YO's, with the
// operator's key). The element store owns this small interface so that it needs nothing of the
// client that speaks to the service.

#include "orbit/element_set.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

struct HttpResult;

namespace orbit {

// How one request for element sets ended. Screens map these to label keys; `detail` texts are
// for logs.
enum class ElementFetch {
    fetched,        // a new answer was read
    notDue,         // asked again within the limit: no request was sent
    noKey,          // N2YO without an API key
    network,        // no answer: time-out, no route, TLS
    tooLarge,       // the body passed the size cap
    httpStatus,     // an answer other than 200
    html,           // a web page where element sets were expected (a portal, an error page)
    malformed,      // not the expected JSON, or no readable set in it
    wrongSatellite, // N2YO answered with another satellite
    invalidSet,     // the set itself was refused (checksum, truncated line ...)
};

struct ElementSetAnswer {
    ElementFetch outcome = ElementFetch::fetched;
    std::optional<ElementSet> set; // the set read, when fetched
    QString detail;
};

// What an HTTP answer of an element source is when its body cannot be read as data: no answer,
// one past `cap` bytes, a status other than 200, or a web page (captive portals and error pages
// answer 200 too). None when the body is worth reading. `service` names the source in the detail.
std::optional<ElementSetAnswer> unreadableAnswer(const HttpResult& result, const char* service, qint64 cap);

class ElementSetService {
public:
    virtual ~ElementSetService() = default;

    // Whether a request could be sent at all (the operator has stored a key).
    virtual QCoro::Task<bool> hasApiKey() = 0;
    // The set of `noradId`, waiting at most `timeout`. `context` is the asking screen, for the
    // request budget's warning.
    virtual QCoro::Task<ElementSetAnswer> elementSetOf(int noradId, QObject* context,
                                                       std::chrono::milliseconds timeout) = 0;
};

} // namespace orbit
