/*
 * Orders the cells of a result list by their text or by the value the text stands for. The parsers
 * turn a size, a plain decimal or a date into an optional, which is empty when the text stands for
 * no such value. CompareSortKeys hands two keys to one template, which compares the values where
 * both have one and otherwise falls back on CompareText.
 */
#include "results/sort_keys.h"

#include <cstring>

#include "platform/file_time.h"

namespace corvid {
namespace {

// Rows whose text stands for no value come first, in text order, then the values in order.
template <typename T>
int CompareKeys(const std::optional<T>& ka, const std::optional<T>& kb, const QString& a, const QString& b) {
    // Equal values are ordered by text: "1,024 Bytes" and "1.0 KB" both stand for 1024, and ","
    // sorts before ".", so the first comes first.
    if (ka && kb) return *ka < *kb ? -1 : *kb < *ka ? 1 : CompareText(a, b);
    if (ka) return 1;
    if (kb) return -1;
    return CompareText(a, b);
}

}  // namespace

int CompareText(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a[i].unicode(), cb = b[i].unicode();
        // Folding goes to upper case, so "_" sorts after the ASCII letters, and texts that differ
        // only in ASCII case compare as 0.
        if (ca >= 'a' && ca <= 'z') ca = static_cast<char16_t>(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = static_cast<char16_t>(cb - 32);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::optional<double> SizeTextValue(const QString& text) {
    QString t = text.trimmed();
    double unit = 0;
    static const struct {
        const char* suffix;
        double unit;
    } kUnits[] = {{" Bytes", 1.0}, {" KB", 1024.0}, {" MB", 1048576.0}, {" GB", 1073741824.0}};
    for (const auto& u : kUnits) {
        if (t.endsWith(QLatin1String(u.suffix))) {
            t.chop(static_cast<qsizetype>(std::strlen(u.suffix)));
            unit = u.unit;
            break;
        }
    }
    if (unit == 0 || t.isEmpty()) return std::nullopt;
    // Grouping and decimal marks differ by locale: the last "." or "," followed by one digit is the
    // decimal mark (sizes in KB and up have exactly one decimal), every other mark groups digits.
    QString digits;
    qsizetype decimal = -1;
    // In "1.023,5 KB" the comma is second from the end and becomes the decimal mark, giving 1023.5
    // * 1024 = 1048064. With a unit of 1 there is no decimal mark, so "1,023 Bytes" is 1023.
    if (unit > 1 && t.size() >= 3 && (t[t.size() - 2] == '.' || t[t.size() - 2] == ','))
        decimal = t.size() - 2;
    for (qsizetype i = 0; i < t.size(); ++i) {
        QChar c = t[i];
        if (c.isDigit() || (c == '-' && i == 0))
            digits += c;
        else if (i == decimal)
            digits += '.';
        else if (c != ',' && c != '.' && c != ' ' && c != QChar(0xA0) && c != QChar(0x202F) && c != '\'')
            return std::nullopt;
    }
    bool ok = false;
    double v = digits.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v * unit;
}

std::optional<std::uint64_t> DecimalTextValue(const QString& text) {
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text[0] == QLatin1Char('0')))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c.unicode() - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently: after
        // 1844674407370955161 a 5 still fits and gives the maximum, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<QDateTime> ModifiedTextValue(const QString& text) {
    QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A text with a date alone counts as midnight of that day.
    if (!dt.isValid()) {
        QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

std::optional<double> ModifiedTextNumber(const QString& text) {
    const std::optional<QDateTime> dt = ModifiedTextValue(text);
    if (!dt) return std::nullopt;
    const QDate d = dt->date();
    const QTime t = dt->time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second());
}

int CompareSortKeys(const TSortKey& a, const TSortKey& b) {
    return CompareKeys(a.Value, b.Value, a.Text, b.Text);
}

}  // namespace corvid
