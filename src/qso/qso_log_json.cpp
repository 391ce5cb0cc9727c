#include "qso/qso_log_json.h"

#include <QStringDecoder>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

constexpr int kTimestampSlot = kQsoTextFieldCount;
constexpr int kMaxNesting = 64; // deeper values are refused rather than risking the stack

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

class Reader {
public:
    Reader(QByteArrayView utf8, qint64 nowMs)
        : m_p(utf8.data())
        , m_end(utf8.data() + utf8.size())
        , m_nowMs(nowMs) {}

    std::optional<QList<QsoRecord>> readLog() {
        if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "\xEF\xBB\xBF") {
            m_p += 3;
        }
        skipSpace();
        if (!take('[')) {
            return std::nullopt;
        }
        QList<QsoRecord> records;
        records.reserve((m_end - m_p) / 256); // a stored record takes about 300 bytes
        skipSpace();
        if (!take(']')) {
            do {
                skipSpace();
                std::optional<QsoRecord> record = readRecord();
                if (!record) {
                    return std::nullopt;
                }
                records.append(std::move(*record));
                skipSpace();
            } while (take(','));
            if (!take(']')) {
                return std::nullopt;
            }
        }
        skipSpace();
        if (m_p != m_end) {
            return std::nullopt;
        }
        return records;
    }

private:
    // The raw bytes of a string literal, quotes excluded.
    struct RawString {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool escaped = false;
        bool nonAscii = false;
        std::string_view view() const { return {begin, static_cast<size_t>(end - begin)}; }
    };

    std::optional<QsoRecord> readRecord() {
        if (!take('{')) {
            return std::nullopt;
        }
        QString current[kQsoTextFieldCount + 1];
        QString older[kQsoTextFieldCount];
        Slot currentSlot[kQsoTextFieldCount + 1] = {};
        Slot olderSlot[kQsoTextFieldCount] = {};
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                RawString key;
                if (!scanString(key)) {
                    return std::nullopt;
                }
                skipSpace();
                if (!take(':')) {
                    return std::nullopt;
                }
                skipSpace();
                KeyHit hit;
                if (key.escaped) {
                    QString decoded;
                    if (!decode(key, decoded)) {
                        return std::nullopt;
                    }
                    const QByteArray utf8 = decoded.toUtf8();
                    hit = lookupKey(std::string_view(utf8.constData(), utf8.size()));
                } else {
                    hit = lookupKey(key.view());
                }
                if (hit.slot < 0) {
                    if (!skipValue(0)) {
                        return std::nullopt;
                    }
                } else {
                    QString& value = hit.older ? older[hit.slot] : current[hit.slot];
                    Slot& slot = hit.older ? olderSlot[hit.slot] : currentSlot[hit.slot];
                    if (!readMember(value, slot, hit.slot)) {
                        return std::nullopt;
                    }
                }
                skipSpace();
            } while (take(','));
            if (!take('}')) {
                return std::nullopt;
            }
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
        if (m_p < m_end && *m_p == '"') {
            RawString raw;
            if (!scanString(raw)) {
                return false;
            }
            slot = Slot::text;
            return field < kQsoTextFieldCount ? shared(raw, value, m_texts[field]) : decode(raw, value);
        }
        if (m_end - m_p >= 4 && std::string_view(m_p, 4) == "null") {
            m_p += 4;
            slot = Slot::null;
            return true;
        }
        slot = Slot::other;
        return skipValue(0);
    }

    // Equal texts of a field (bands, modes, satellites, own callsign) share one
    // string, which saves most of a large log's memory. A field whose values
    // keep being new (callsigns, times) stops being looked up.
    struct TextCache {
        std::unordered_map<std::string_view, QString> texts;
        int misses = 0;
        bool enabled = true;
    };
    static constexpr int kCacheLimit = 512;

    static bool shared(const RawString& raw, QString& out, TextCache& cache) {
        if (raw.escaped || !cache.enabled) {
            return decode(raw, out);
        }
        const auto found = cache.texts.find(raw.view());
        if (found != cache.texts.end()) {
            out = found->second;
            return true;
        }
        if (!decode(raw, out)) {
            return false;
        }
        if (cache.texts.size() < kCacheLimit) {
            cache.texts.emplace(raw.view(), out);
        } else if (++cache.misses > 4 * kCacheLimit) {
            cache.enabled = false;
            cache.texts = {};
        }
        return true;
    }

    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) {
            ++m_p;
        }
    }

    bool take(char c) {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    static int hexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
    static int hexValue(const char* p) {
        return (hexDigit(p[0]) << 12) | (hexDigit(p[1]) << 8) | (hexDigit(p[2]) << 4) | hexDigit(p[3]);
    }
    static bool isHex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool scanString(RawString& raw) {
        if (!take('"')) {
            return false;
        }
        raw.begin = m_p;
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                raw.end = m_p++;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c >= 0x80) {
                raw.nonAscii = true;
            } else if (c == '\\') {
                raw.escaped = true;
                if (++m_p == m_end) {
                    return false;
                }
                switch (*m_p) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    break;
                case 'u':
                    if (m_end - m_p < 5 || !isHex(m_p[1]) || !isHex(m_p[2]) || !isHex(m_p[3]) ||
                        !isHex(m_p[4])) {
                        return false;
                    }
                    m_p += 4;
                    break;
                default:
                    return false;
                }
            }
            ++m_p;
        }
        return false;
    }

    // Strict UTF-8: a malformed sequence makes the text unreadable, as it does for any JSON reader.
    static bool appendUtf8(const char* begin, const char* end, bool nonAscii, QString& out) {
        if (!nonAscii) {
            out.append(QLatin1String(begin, end - begin));
            return true;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out.append(decoder(QByteArrayView(begin, end - begin)));
        return !decoder.hasError();
    }

    static bool decode(const RawString& raw, QString& out) {
        out.clear();
        if (!raw.escaped) {
            if (!raw.nonAscii) {
                out = QString::fromLatin1(raw.begin, raw.end - raw.begin);
                return true;
            }
            return appendUtf8(raw.begin, raw.end, true, out);
        }
        const char* run = raw.begin;
        for (const char* p = raw.begin; p < raw.end; ++p) {
            if (*p != '\\') {
                continue;
            }
            if (!appendUtf8(run, p, raw.nonAscii, out)) {
                return false;
            }
            ++p;
            switch (*p) {
            case 'b':
                out.append(QChar(u'\b'));
                break;
            case 'f':
                out.append(QChar(u'\f'));
                break;
            case 'n':
                out.append(QChar(u'\n'));
                break;
            case 'r':
                out.append(QChar(u'\r'));
                break;
            case 't':
                out.append(QChar(u'\t'));
                break;
            case 'u':
                out.append(QChar(static_cast<char16_t>(hexValue(p + 1))));
                p += 4;
                break;
            default: // '"', '\\', '/'
                out.append(QLatin1Char(*p));
                break;
            }
            run = p + 1;
        }
        return appendUtf8(run, raw.end, raw.nonAscii, out);
    }

    bool skipDigits() {
        const char* start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            ++m_p;
        }
        return m_p != start;
    }

    bool skipNumber() {
        take('-');
        if (take('0')) {
            // no leading zeros
        } else if (!skipDigits()) {
            return false;
        }
        if (take('.') && !skipDigits()) {
            return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (!take('+')) {
                take('-');
            }
            if (!skipDigits()) {
                return false;
            }
        }
        return true;
    }

    bool skipWord(std::string_view word) {
        if (static_cast<size_t>(m_end - m_p) >= word.size() && std::string_view(m_p, word.size()) == word) {
            m_p += word.size();
            return true;
        }
        return false;
    }

    bool skipValue(int depth) {
        if (m_p == m_end || depth > kMaxNesting) {
            return false;
        }
        switch (*m_p) {
        case '"': {
            RawString raw;
            QString text;
            return scanString(raw) && (!raw.nonAscii || decode(raw, text));
        }
        case '{':
        case '[': {
            const char close = *m_p == '{' ? '}' : ']';
            const bool object = close == '}';
            ++m_p;
            skipSpace();
            if (take(close)) {
                return true;
            }
            do {
                skipSpace();
                if (object) {
                    RawString key;
                    QString text;
                    if (!scanString(key) || (key.nonAscii && !decode(key, text))) {
                        return false;
                    }
                    skipSpace();
                    if (!take(':')) {
                        return false;
                    }
                    skipSpace();
                }
                if (!skipValue(depth + 1)) {
                    return false;
                }
                skipSpace();
            } while (take(','));
            return take(close);
        }
        case 't':
            return skipWord("true");
        case 'f':
            return skipWord("false");
        case 'n':
            return skipWord("null");
        default:
            return skipNumber();
        }
    }

    const char* m_p;
    const char* m_end;
    qint64 m_nowMs;
    TextCache m_texts[kQsoTextFieldCount];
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
    qsizetype most = 200; // keys, punctuation and timestamp
    for (const QsoFieldKey& field : kQsoFieldKeys) {
        most += (r.fields().*field.member).size() * 6;
    }
    most += (qsoDate.size() + timeOn.size()) * 6;
    const qsizetype start = out.size();
    char* const base = grow(out, most);
    char* w = base;
    char separator = '{';
    for (const QsoFieldKey& field : kQsoFieldKeys) {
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

void appendString(QByteArray& out, const QString& text) {
    // At most six bytes per UTF-16 unit ("\u001f"), plus the quotes. Short
    // texts (nearly all of a log) go through a buffer on the stack.
    const qsizetype most = text.size() * 6 + 2;
    char local[6 * 64 + 2];
    if (most <= qsizetype(sizeof(local))) {
        out.append(local, writeString(local, text) - local);
        return;
    }
    const qsizetype start = out.size();
    char* const base = grow(out, most);
    out.resize(start + (writeString(base, text) - base));
}

} // namespace qsojson
