#pragma once

#include <QByteArrayView>
#include <QString>

#include <string_view>
#include <unordered_map>

// A strict JSON reader over UTF-8 bytes that hands values to the caller as it
// meets them, for files big enough that building a QJsonDocument first would
// cost more than the reading itself. Every method that reads returns false on
// text that is not valid JSON; the reader is then left where the fault is.
class JsonScanner {
public:
    // The raw bytes of a string literal, quotes excluded.
    struct RawString {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool escaped = false;
        bool nonAscii = false;
        std::string_view view() const { return {begin, static_cast<size_t>(end - begin)}; }
    };

    static constexpr int kMaxNesting = 64; // deeper values are refused rather than risking the stack

    explicit JsonScanner(QByteArrayView utf8)
        : m_p(utf8.data())
        , m_end(utf8.data() + utf8.size()) {}

    void skipByteOrderMark() {
        if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "\xEF\xBB\xBF") {
            m_p += 3;
        }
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

    bool next(char c) const { return m_p < m_end && *m_p == c; }

    bool takeWord(std::string_view word) {
        if (static_cast<size_t>(m_end - m_p) >= word.size() && std::string_view(m_p, word.size()) == word) {
            m_p += word.size();
            return true;
        }
        return false;
    }

    // Only white space left.
    bool finished() {
        skipSpace();
        return m_p == m_end;
    }

    bool scanString(RawString& raw);
    // The text of a scanned string; false for malformed UTF-8.
    static bool decode(const RawString& raw, QString& out);
    // Decoded texts by their raw bytes, so equal texts share one string. A set whose texts keep
    // being new (callsigns, times) stops being looked up.
    struct SharedTexts {
        static constexpr std::size_t kLimit = 512;
        std::unordered_map<std::string_view, QString> texts;
        std::size_t misses = 0;
        bool enabled = true;
    };
    static bool decodeShared(const RawString& raw, QString& out, SharedTexts& shared);

    // Steps over one value of any kind, checking it as it goes.
    bool skipValue(int depth = 0);

    // A string value into `out`, shared through `shared`; any other value is stepped over and leaves
    // `out` empty.
    bool readTextOrSkip(QString& out, SharedTexts& shared);
    // An integer value into `out`; any other value (a fraction, a string, ...) is stepped over and
    // leaves `fallback` there.
    bool readIntOrSkip(int& out, int fallback);

    // Calls `member(key)` for each member of an object, positioned at the member's value, which
    // `member` reads or skips; it returns false to give up. Keys are handed over as UTF-8.
    // A value that is not an object is stepped over without a call.
    template <typename Member>
    bool readObjectOrSkip(Member&& member) {
        if (!next('{')) {
            return skipValue();
        }
        ++m_p;
        skipSpace();
        if (take('}')) {
            return true;
        }
        do {
            skipSpace();
            RawString key;
            if (!scanString(key)) {
                return false;
            }
            skipSpace();
            if (!take(':')) {
                return false;
            }
            skipSpace();
            if (key.escaped || key.nonAscii) {
                QString text;
                if (!decode(key, text)) {
                    return false;
                }
                const QByteArray utf8 = text.toUtf8();
                if (!member(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())))) {
                    return false;
                }
            } else if (!member(key.view())) {
                return false;
            }
            skipSpace();
        } while (take(','));
        return take('}');
    }

    // Calls `element()` for each element of an array, positioned at the element; a value that is
    // not an array is stepped over without a call.
    template <typename Element>
    bool readArrayOrSkip(Element&& element) {
        if (!next('[')) {
            return skipValue();
        }
        ++m_p;
        skipSpace();
        if (take(']')) {
            return true;
        }
        do {
            skipSpace();
            if (!element()) {
                return false;
            }
            skipSpace();
        } while (take(','));
        return take(']');
    }

protected:
    const char* m_p;
    const char* m_end;

private:
    bool skipDigits();
    bool skipNumber();
};
