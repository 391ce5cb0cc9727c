#include "qso/adif_import.h"

#include "catalogue/lotw_names.h"
#include "qso/qso_import_file.h"

#include <QDate>

#include <optional>

namespace qsoexchange {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isNameChar(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool equalsAsciiUpper(QByteArrayView text, QByteArrayView upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != upper[i]) {
            return false;
        }
    }
    return true;
}

struct Tag {
    enum Kind { notATag, field, endOfRecord, endOfHeader, damaged };
    Kind kind = notATag;
    QByteArrayView name;
    qsizetype length = 0;
    qsizetype dataStart = 0; // just after '>'
};

// The tag starting at the '<' at `at`. A '<' that is not followed by a name and then ':' or '>' is
// plain text; a name with a length that is not a number, or without one (other than EOR and EOH),
// is a damaged field.
Tag readTag(QByteArrayView b, qsizetype at) {
    Tag tag;
    qsizetype i = at + 1;
    if (i >= b.size() || !isAsciiLetter(b[i])) {
        return tag;
    }
    const qsizetype nameStart = i;
    while (i < b.size() && isNameChar(b[i])) {
        ++i;
    }
    if (i >= b.size()) {
        return tag;
    }
    tag.name = b.sliced(nameStart, i - nameStart);
    if (b[i] == '>') {
        if (equalsAsciiUpper(tag.name, "EOR")) {
            tag.kind = Tag::endOfRecord;
        } else if (equalsAsciiUpper(tag.name, "EOH")) {
            tag.kind = Tag::endOfHeader;
        } else {
            tag.kind = Tag::damaged;
        }
        tag.dataStart = i + 1;
        return tag;
    }
    if (b[i] != ':') {
        return tag;
    }
    ++i;
    const qsizetype digitsStart = i;
    qsizetype length = 0;
    while (i < b.size() && isAsciiDigit(b[i]) && i - digitsStart < 9) {
        length = length * 10 + (b[i] - '0');
        ++i;
    }
    tag.kind = Tag::damaged;
    if (i == digitsStart || i >= b.size()) {
        return tag;
    }
    if (b[i] == ':') { // type indicator
        ++i;
        const qsizetype typeStart = i;
        while (i < b.size() && isAsciiLetter(b[i])) {
            ++i;
        }
        if (i == typeStart || i >= b.size()) {
            return tag;
        }
    }
    if (b[i] != '>') {
        return tag;
    }
    tag.kind = Tag::field;
    tag.length = length;
    tag.dataStart = i + 1;
    return tag;
}

// Where the next <EOR> or <EOH> starts at or after `from`, or -1.
qsizetype findMarker(QByteArrayView b, qsizetype from) {
    for (qsizetype i = b.indexOf('<', from); i >= 0 && i + 4 < b.size(); i = b.indexOf('<', i + 1)) {
        const QByteArrayView word = b.sliced(i + 1, 3);
        if (b[i + 4] == '>' && (equalsAsciiUpper(word, "EOR") || equalsAsciiUpper(word, "EOH"))) {
            return i;
        }
    }
    return -1;
}

// How many continuation bytes follow a UTF-8 lead byte; -1 when it cannot start a character.
int utf8ContinuationCount(unsigned char lead) {
    if (lead < 0x80) {
        return 0;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return -1;
}

// The end of `count` UTF-8 characters from `from`, or -1 when the bytes there are not UTF-8 or
// end first.
qsizetype utf8CharactersEnd(QByteArrayView b, qsizetype from, qsizetype count) {
    qsizetype i = from;
    for (qsizetype n = 0; n < count; ++n) {
        if (i >= b.size()) {
            return -1;
        }
        const int extra = utf8ContinuationCount(static_cast<unsigned char>(b[i]));
        if (extra < 0 || i + extra >= b.size()) {
            return -1;
        }
        for (int k = 1; k <= extra; ++k) {
            if (!isUtf8Continuation(b[i + k])) {
                return -1;
            }
        }
        i += 1 + extra;
    }
    return i;
}

// Whether only blanks stand between `from` and the next '<' (or the end).
bool blankUntilNextTag(QByteArrayView b, qsizetype from) {
    for (qsizetype i = from; i < b.size() && b[i] != '<'; ++i) {
        if (!isBlank(b[i])) {
            return false;
        }
    }
    return true;
}

// Where a field's data ends. In an ADI file a value is ASCII only (the Intl types "cannot be used in
// ADI files"), so its length counts characters and bytes alike. Real files do carry UTF-8 text: this
// program's export and many loggers count its bytes, some loggers count its characters. The byte
// count is read; the character count is taken only where the byte count plainly cuts the value short
// -- it ends inside a character, or leaves text before the next tag while the character count ends
// right before it -- and never across a '<'. Both readings stop before the same next tag, so the
// choice can change that one value but never shift the fields after it.
qsizetype dataEnd(QByteArrayView b, qsizetype start, qsizetype length) {
    const qsizetype byteEnd = start + length;
    bool ascii = true;
    for (qsizetype i = start; i < byteEnd && ascii; ++i) {
        ascii = static_cast<unsigned char>(b[i]) < 0x80;
    }
    if (ascii) {
        return byteEnd;
    }
    const qsizetype characterEnd = utf8CharactersEnd(b, start, length);
    if (characterEnd <= byteEnd) {
        return byteEnd;
    }
    if (b.sliced(byteEnd, characterEnd - byteEnd).contains('<')) {
        return byteEnd;
    }
    const bool splitsCharacter = isUtf8Continuation(b[byteEnd]);
    if (splitsCharacter || (!blankUntilNextTag(b, byteEnd) && blankUntilNextTag(b, characterEnd))) {
        return characterEnd;
    }
    return byteEnd;
}

// The fields of one record this log keeps; the first occurrence of each wins.
struct PendingRecord {
    enum Field {
        call,
        qsoDate,
        timeOn,
        band,
        freq,
        bandRx,
        freqRx,
        mode,
        grid,
        myGrid,
        stationCallsign,
        operatorCall,
        myCallsign,
        satName,
        rstSent,
        rstRcvd,
        satMode,
        fieldCount
    };
    std::optional<QString> values[fieldCount];
    bool hasFields = false;
    bool oversized = false; // a kept field longer than any real one: not even decoded

    QString text(Field f) const { return values[f].value_or(QString()).trimmed(); }
};

struct FieldName {
    const char* name;
    PendingRecord::Field field;
};

constexpr FieldName kFieldNames[] = {
    {"CALL", PendingRecord::call},
    {"QSO_DATE", PendingRecord::qsoDate},
    {"TIME_ON", PendingRecord::timeOn},
    {"BAND", PendingRecord::band},
    {"FREQ", PendingRecord::freq},
    {"BAND_RX", PendingRecord::bandRx},
    {"FREQ_RX", PendingRecord::freqRx},
    {"MODE", PendingRecord::mode},
    {"GRIDSQUARE", PendingRecord::grid},
    {"MY_GRIDSQUARE", PendingRecord::myGrid},
    {"STATION_CALLSIGN", PendingRecord::stationCallsign},
    {"OPERATOR", PendingRecord::operatorCall},
    {"MY_CALLSIGN", PendingRecord::myCallsign},
    {"SAT_NAME", PendingRecord::satName},
    {"RST_SENT", PendingRecord::rstSent},
    {"RST_RCVD", PendingRecord::rstRcvd},
    {"SAT_MODE", PendingRecord::satMode},
};

std::optional<PendingRecord::Field> fieldFor(QByteArrayView name) {
    for (const FieldName& known : kFieldNames) {
        if (equalsAsciiUpper(name, QByteArrayView(known.name))) {
            return known.field;
        }
    }
    return std::nullopt;
}

bool allDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// YYYYMMDD, a real calendar day no earlier than 1930 (the first year an ADIF date may hold).
bool isAdifDate(const QString& date) {
    if (date.size() != 8 || !allDigits(date)) {
        return false;
    }
    const QDate d(date.left(4).toInt(), date.mid(4, 2).toInt(), date.right(2).toInt());
    return d.isValid() && d.year() >= 1930;
}

// HHMM or HHMMSS as stored, "HH:MM" or "HH:MM:SS"; none when it is not a time of day.
std::optional<QString> storedTime(const QString& time) {
    if ((time.size() != 4 && time.size() != 6) || !allDigits(time)) {
        return std::nullopt;
    }
    const int h = time.left(2).toInt(), m = time.mid(2, 2).toInt();
    const int s = time.size() == 6 ? time.mid(4, 2).toInt() : 0;
    if (h > 23 || m > 59 || s > 59) {
        return std::nullopt;
    }
    QString out = time.left(2) + QLatin1Char(':') + time.mid(2, 2);
    if (time.size() == 6) {
        out += QLatin1Char(':') + time.mid(4, 2);
    }
    return out;
}

std::optional<QsoRecord> toRecord(const PendingRecord& p, const QDateTime& nowUtc) {
    using F = PendingRecord;
    if (p.oversized) {
        return std::nullopt;
    }
    QsoFields f;
    f.callsign = p.text(F::call).toUpper();
    f.qsoDate = p.text(F::qsoDate);
    const std::optional<QString> time = storedTime(p.text(F::timeOn));
    f.satellite = p.text(F::satName);
    if (f.callsign.isEmpty() || f.satellite.isEmpty() || !isAdifDate(f.qsoDate) || !time) {
        return std::nullopt;
    }
    f.timeOn = *time;
    // A LoTW download names the ISS "ARISS"; the operator logged it here as "ISS", and duplicate
    // detection compares the names as they are.
    f.satellite = LotwNames::catalogueSatelliteName(f.satellite).value_or(f.satellite);
    f.mode = p.text(F::mode).toUpper();
    f.grid = p.text(F::grid).toUpper();
    f.txBand = p.text(F::band).toUpper();
    f.txFreq = p.text(F::freq);
    f.rxBand = p.text(F::bandRx).toUpper();
    f.rxFreq = p.text(F::freqRx);
    f.myGrid = p.text(F::myGrid);
    f.rstSent = p.text(F::rstSent);
    f.rstRcvd = p.text(F::rstRcvd);
    f.satMode = p.text(F::satMode).toUpper();
    for (const F::Field own : {F::stationCallsign, F::operatorCall, F::myCallsign}) {
        f.myCallsign = p.text(own);
        if (!f.myCallsign.isEmpty()) {
            break;
        }
    }
    if (!acceptImported(f)) {
        return std::nullopt;
    }
    return QsoRecord(std::move(f), nowUtc);
}

} // namespace

AdifReadResult readAdifContent(QByteArrayView bytes, const QDateTime& nowUtc) {
    AdifReadResult result;
    PendingRecord pending;
    qsizetype pos = 0; // a byte order mark is text before the first tag, like any other

    // Drops the record being read and goes on after the next <EOR>; an <EOH> reached first means the
    // damage was in the header, which holds no contact.
    const auto skipDamaged = [&](qsizetype from) {
        pending = PendingRecord();
        const qsizetype marker = findMarker(bytes, from);
        if (marker < 0) {
            ++result.skipped;
            return bytes.size();
        }
        if (equalsAsciiUpper(bytes.sliced(marker + 1, 3), "EOR")) {
            ++result.skipped;
        }
        return marker + 5;
    };

    while (pos < bytes.size()) {
        const qsizetype lt = bytes.indexOf('<', pos);
        if (lt < 0) {
            break;
        }
        const Tag tag = readTag(bytes, lt);
        switch (tag.kind) {
        case Tag::notATag:
            pos = lt + 1;
            break;
        case Tag::damaged:
            pos = skipDamaged(lt + 1);
            break;
        case Tag::endOfHeader:
            // Whatever came before was the header.
            pending = PendingRecord();
            pos = tag.dataStart;
            break;
        case Tag::endOfRecord:
            if (pending.hasFields) {
                if (std::optional<QsoRecord> record = toRecord(pending, nowUtc)) {
                    result.records.append(std::move(*record));
                } else {
                    ++result.skipped;
                }
            }
            pending = PendingRecord();
            pos = tag.dataStart;
            break;
        case Tag::field: {
            if (tag.length > bytes.size() - tag.dataStart) {
                pos = skipDamaged(tag.dataStart);
                break;
            }
            const qsizetype end = dataEnd(bytes, tag.dataStart, tag.length);
            const QByteArrayView data = bytes.sliced(tag.dataStart, end - tag.dataStart);
            const qsizetype marker = findMarker(data, 0);
            if (marker >= 0) { // the length runs over the record's end
                pos = skipDamaged(tag.dataStart);
                break;
            }
            pending.hasFields = true;
            if (const auto field = fieldFor(tag.name); field && !pending.values[*field]) {
                // Four bytes at most per character; blanks around a value are cut later.
                if (data.size() > 4 * kMaxImportFieldChars + 64) {
                    pending.oversized = true;
                } else {
                    pending.values[*field] = QString::fromUtf8(data);
                }
            }
            pos = end;
            break;
        }
        }
    }
    if (pending.hasFields) { // the data ends inside a record
        ++result.skipped;
    }
    return result;
}

} // namespace qsoexchange
