#include "qso/qso_log_json.h"

#include "core/json_scanner.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int kTimestampSlot = kQsoTextFieldCount;

// Which member a key names: a text field (current or older key) or the timestamp.
struct KeyHit {
    int slot = -1;
    bool older = false;
};

KeyHit lookupKey(std::string_view key) {
    for (int i = 0; i < kQsoTextFieldCount; ++i) {
        const QsoFieldKey& field = kQsoFieldKeys[i];
        if (key == std::string_view(field.key.data(), field.key.size())) {
            return {i, false};
        }
        if (field.olderKey.size() > 0 &&
            key == std::string_view(field.olderKey.data(), field.olderKey.size())) {
            return {i, true};
        }
    }
    if (key == "timestamp") {
        return {kTimestampSlot, false};
    }
    return {};
}

enum class Slot : quint8 { absent, null, text, other };

class Reader : private JsonScanner {
public:
    Reader(QByteArrayView utf8, qint64 nowMs)
        : JsonScanner(utf8)
        , m_nowMs(nowMs) {}

    std::optional<QList<QsoRecord>> readLog() {
        skipByteOrderMark();
        skipSpace();
        if (!next('[')) {
            return std::nullopt;
        }
        QList<QsoRecord> records;
        records.reserve((m_end - m_p) / 256); // a stored record takes about 300 bytes
        const bool read = readArrayOrSkip([&] {
            std::optional<QsoRecord> record = readRecord();
            if (record) {
                records.append(std::move(*record));
            }
            return record.has_value();
        });
        if (!read) {
            return std::nullopt;
        }
        if (!finished()) {
            return std::nullopt;
        }
        return records;
    }

private:
    std::optional<QsoRecord> readRecord() {
        if (!next('{')) {
            return std::nullopt;
        }
        QString current[kQsoTextFieldCount + 1];
        QString older[kQsoTextFieldCount];
        Slot currentSlot[kQsoTextFieldCount + 1] = {};
        Slot olderSlot[kQsoTextFieldCount] = {};
        const bool read = readObjectOrSkip([&](std::string_view key) {
            const KeyHit hit = lookupKey(key);
            if (hit.slot < 0) {
                return skipValue();
            }
            QString& value = hit.older ? older[hit.slot] : current[hit.slot];
            Slot& slot = hit.older ? olderSlot[hit.slot] : currentSlot[hit.slot];
            return readMember(value, slot, hit.slot);
        });
        if (!read) {
            return std::nullopt;
        }
        QsoFields fields;
        for (int i = 0; i < kQsoTextFieldCount; ++i) {
            Slot slot = currentSlot[i];
            QString* value = &current[i];
            if (slot == Slot::absent || slot == Slot::null) {
                slot = olderSlot[i];
                value = &older[i];
            }
            if (slot == Slot::other) {
                return std::nullopt; // a field that is not text
            }
            if (slot == Slot::text) {
                fields.*kQsoFieldKeys[i].member = std::move(*value);
            }
        }
        qint64 timestamp = m_nowMs;
        if (currentSlot[kTimestampSlot] == Slot::text && !current[kTimestampSlot].isEmpty()) {
            timestamp = qsotime::parseIso(current[kTimestampSlot]).value_or(m_nowMs);
        }
        return QsoRecord(std::move(fields), timestamp);
    }

    // One member value of a known key: text, null, or anything else (skipped).
    bool readMember(QString& value, Slot& slot, int field) {
        if (next('"')) {
            RawString raw;
            if (!scanString(raw)) {
                return false;
            }
            slot = Slot::text;
            return field < kQsoTextFieldCount ? decodeShared(raw, value, m_texts[field]) : decode(raw, value);
        }
        if (takeWord("null")) {
            slot = Slot::null;
            return true;
        }
        slot = Slot::other;
        return skipValue();
    }

    qint64 m_nowMs;
    // Equal texts of a field (bands, modes, satellites, own callsign) share one string, which saves
    // most of a large log's memory.
    SharedTexts m_texts[kQsoTextFieldCount];
};

// Room for `extra` more bytes, growing geometrically so appends stay linear.
char* grow(QByteArray& out, qsizetype extra) {
    const qsizetype used = out.size();
    if (out.capacity() < used + extra) {
        out.reserve(std::max(used + extra, out.capacity() * 2));
    }
    out.resize(used + extra);
    return out.data() + used;
}

// Writes `text` as a JSON string literal at `w` and answers the end.
char* writeString(char* w, const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    *w++ = '"';
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = s + text.size();
    for (; s < end; ++s) {
        const char16_t c = *s;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *w++ = static_cast<char>(c);
                continue;
            }
            *w++ = '\\';
            switch (c) {
            case u'"':
                *w++ = '"';
                break;
            case u'\\':
                *w++ = '\\';
                break;
            case u'\n':
                *w++ = 'n';
                break;
            case u'\r':
                *w++ = 'r';
                break;
            case u'\t':
                *w++ = 't';
                break;
            case u'\b':
                *w++ = 'b';
                break;
            case u'\f':
                *w++ = 'f';
                break;
            default:
                *w++ = 'u';
                *w++ = '0';
                *w++ = '0';
                *w++ = kHex[c >> 4];
                *w++ = kHex[c & 0xF];
                break;
            }
        } else if (c < 0x800) {
            *w++ = static_cast<char>(0xC0 | (c >> 6));
            *w++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && s + 1 < end && QChar::isLowSurrogate(s[1])) {
            const char32_t u = QChar::surrogateToUcs4(c, s[1]);
            ++s;
            *w++ = static_cast<char>(0xF0 | (u >> 18));
            *w++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *w++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // A lone surrogate has no UTF-8 form; it becomes U+FFFD.
            const char32_t u = QChar::isSurrogate(c) ? 0xFFFD : c;
            *w++ = static_cast<char>(0xE0 | (u >> 12));
            *w++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *w++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    *w++ = '"';
    return w;
}

} // namespace

namespace qsojson {

std::optional<QList<QsoRecord>> decodeLog(QByteArrayView utf8, qint64 nowMs) {
    return Reader(utf8, nowMs).readLog();
}

QByteArray encodeArray(const QList<QsoRecord>& records,
                       const std::function<void(QByteArray&, const QsoRecord&)>& write,
                       const QsoRecord* first) {
    QByteArray out;
    out.reserve(2 + (records.size() + 1) * 360);
    out.append('[');
    if (first != nullptr) {
        write(out, *first);
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0 || first != nullptr) {
            out.append(',');
        }
        write(out, records[i]);
    }
    out.append(']');
    return out;
}

QByteArray encodeLog(const QList<QsoRecord>& records, const QsoRecord* first) {
    return encodeArray(
        records, [](QByteArray& out, const QsoRecord& r) { r.appendJson(out); }, first);
}

void appendRecord(QByteArray& out, const QsoRecord& r, const QString& qsoDate, const QString& timeOn) {
    // Room for the longest possible form of every member, so the record is
    // written with plain pointer stores.
    qsizetype most = 80; // the tail, the timestamp and the braces
    for (const QsoFieldKey& field : kQsoFieldKeys) {
        // Key, its quotes, colon, separator and the value's quotes, and the value at six bytes a
        // character (a "\u00XX" escape).
        most += field.key.size() + 6 + (r.fields().*field.member).size() * 6;
    }
    most += (qsoDate.size() + timeOn.size()) * 6;
    const qsizetype start = out.size();
    char* const base = grow(out, most);
    char* w = base;
    char separator = '{';
    for (const QsoFieldKey& field : kQsoFieldKeys) {
        if (field.optional && (r.fields().*field.member).isEmpty()) {
            continue;
        }
        *w++ = separator;
        separator = ',';
        *w++ = '"';
        w = std::copy_n(field.key.data(), field.key.size(), w);
        *w++ = '"';
        *w++ = ':';
        const QString* value = &(r.fields().*field.member);
        if (field.member == &QsoFields::qsoDate) {
            value = &qsoDate;
        } else if (field.member == &QsoFields::timeOn) {
            value = &timeOn;
        }
        w = writeString(w, *value);
    }
    static constexpr std::string_view kTail = ",\"propagation_mode\":\"SAT\",\"timestamp\":\"";
    w = std::copy_n(kTail.data(), kTail.size(), w);
    QByteArray stamp;
    qsotime::appendIsoUtc(stamp, r.timestampMs());
    w = std::copy_n(stamp.constData(), stamp.size(), w);
    *w++ = '"';
    *w++ = '}';
    out.resize(start + (w - base));
}

} // namespace qsojson
