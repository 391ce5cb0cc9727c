#include "core/json_scanner.h"

#include <QStringDecoder>

#include <charconv>
#include <limits>

namespace {

int hexDigit(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

int hexValue(const char* p) {
    return (hexDigit(p[0]) << 12) | (hexDigit(p[1]) << 8) | (hexDigit(p[2]) << 4) | hexDigit(p[3]);
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Strict UTF-8: a malformed sequence makes the text unreadable, as it does for any JSON reader.
bool appendUtf8(const char* begin, const char* end, bool nonAscii, QString& out) {
    if (!nonAscii) {
        out.append(QLatin1String(begin, end - begin));
        return true;
    }
    // A U+FEFF inside a text (at its start or after an escape, where a run starts) is a character
    // of the text, not a byte order mark to drop.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    out.append(decoder(QByteArrayView(begin, end - begin)));
    return !decoder.hasError();
}

} // namespace

bool JsonScanner::scanString(RawString& raw) {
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
                if (m_end - m_p < 5 || !isHex(m_p[1]) || !isHex(m_p[2]) || !isHex(m_p[3]) || !isHex(m_p[4])) {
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

bool JsonScanner::decode(const RawString& raw, QString& out) {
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

bool JsonScanner::decodeShared(const RawString& raw, QString& out, SharedTexts& shared) {
    if (raw.escaped || !shared.enabled) {
        return decode(raw, out);
    }
    const auto found = shared.texts.find(raw.view());
    if (found != shared.texts.end()) {
        out = found->second;
        return true;
    }
    if (!decode(raw, out)) {
        return false;
    }
    if (shared.texts.size() < SharedTexts::kLimit) {
        shared.texts.emplace(raw.view(), out);
    } else if (++shared.misses > 4 * SharedTexts::kLimit) {
        shared.enabled = false;
        shared.texts = {};
    }
    return true;
}

bool JsonScanner::skipDigits() {
    const char* start = m_p;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
        ++m_p;
    }
    return m_p != start;
}

bool JsonScanner::skipNumber() {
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

bool JsonScanner::skipValue(int depth) {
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
        return readObjectOrSkip([this, depth](std::string_view) { return skipValue(depth + 1); });
    case '[':
        return readArrayOrSkip([this, depth] { return skipValue(depth + 1); });
    case 't':
        return takeWord("true");
    case 'f':
        return takeWord("false");
    case 'n':
        return takeWord("null");
    default:
        return skipNumber();
    }
}

bool JsonScanner::readTextOrSkip(QString& out, SharedTexts& shared) {
    out.clear();
    if (!next('"')) {
        return skipValue();
    }
    RawString raw;
    return scanString(raw) && decodeShared(raw, out, shared);
}

bool JsonScanner::readIntOrSkip(int& out, int fallback) {
    out = fallback;
    const char* start = m_p;
    if (m_p == m_end || !(*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))) {
        return skipValue();
    }
    if (!skipNumber()) {
        return false;
    }
    // Integers only, as QJsonValue::toInt reads them: 3.0 and 3e0 count, 3.5 does not.
    double value = 0.0;
    const auto [end, error] = std::from_chars(start, m_p, value);
    if (error == std::errc() && end == m_p && value >= std::numeric_limits<int>::min() &&
        value <= std::numeric_limits<int>::max() && value == static_cast<double>(static_cast<int>(value))) {
        out = static_cast<int>(value);
    }
    return true;
}
