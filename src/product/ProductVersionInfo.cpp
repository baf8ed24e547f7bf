#include "ProductVersionInfo.h"

#include <QStringList>

#include <array>
#include <optional>

namespace {

// The marker a pattern part uses for any value; a version part that is not digits still fails
// wherever the patterns give a number.
const QString Wildcard = QStringLiteral("xx");

struct TVersionRow {
    QString Low;
    QString High;
    TProductInfo Info;
};

// Rows are tried in this order; the first number names the line, the third the hardware.
const std::array<TVersionRow, 7>& VersionTable() {
    static const std::array<TVersionRow, 7> table{{
        {QStringLiteral("22.xx.1.xx"),
         QStringLiteral("22.xx.2.xx"),
         {QStringLiteral("30QZ"), QStringLiteral("30QZ (впрысковый)"),
          QStringLiteral("драйверах PIC"), QStringLiteral("Protocol_3"), false, false}},
        {QStringLiteral("22.xx.3.xx"),
         QStringLiteral("22.xx.3.xx"),
         {QStringLiteral("30QZ KOVA"), QStringLiteral("30QZ (впрысковый)"),
          QStringLiteral("драйверах PIC"), QStringLiteral("Protocol_3"), false, false}},
        {QStringLiteral("22.xx.4.xx"),
         QStringLiteral("22.xx.7.xx"),
         {QStringLiteral("30QZ"), QStringLiteral("30QZ (впрысковый)"),
          QStringLiteral("драйверах GigaDevice"), QStringLiteral("Protocol_3"), true, false}},
        {QStringLiteral("22.xx.14.xx"),
         QStringLiteral("22.xx.22.xx"),
         {QStringLiteral("30QZ"), QStringLiteral("30QZ (впрысковый)"),
          QStringLiteral("транзисторах GigaDevice"), QStringLiteral("Protocol_3_17"), true, true}},
        {QStringLiteral("25.xx.1.xx"),
         QStringLiteral("25.xx.2.xx"),
         {QStringLiteral("35QZ"), QStringLiteral("35QZ (впрысковый)"),
          QStringLiteral("драйверах PIC"), QStringLiteral("Protocol_3"), false, false}},
        {QStringLiteral("25.xx.4.xx"),
         QStringLiteral("25.xx.10.xx"),
         {QStringLiteral("35QZ"), QStringLiteral("35QZ (впрысковый)"),
          QStringLiteral("драйверах GigaDevice"), QStringLiteral("Protocol_3"), true, false}},
        {QStringLiteral("25.xx.17.xx"),
         QStringLiteral("25.xx.27.xx"),
         {QStringLiteral("35QZ"), QStringLiteral("35QZ (впрысковый)"),
          QStringLiteral("транзисторах GigaDevice"), QStringLiteral("Protocol_3_17"), true, true}},
    }};
    return table;
}

// All four texts are the same word and both display flags are off, so an unknown product gets no
// inverted or redirected states.
TProductInfo UnknownProduct() {
    const QString unknown = QStringLiteral("Неизвестно");
    return {unknown, unknown, unknown, unknown, false, false};
}

// Only plain decimal digits count as a number: no sign, no blanks.
std::optional<qulonglong> DecimalNumber(const QString& APart) {
    // The digit check rejects a sign or blanks before conversion; the ok flag is still needed for
    // a run of digits too long for 64 bits.
    if (APart.isEmpty())
        return std::nullopt;
    for (const QChar c : APart)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qulonglong value = APart.toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QStringList TProductVersion::KnownNames() {
    QStringList names;
    // A name shared by several rows ("30QZ" has three, "35QZ" three) is kept at its first place
    // only.
    for (const TVersionRow& row : VersionTable())
        if (!names.contains(row.Info.Name))
            names << row.Info.Name;
    return names;
}

TProductInfo TProductVersion::GetProductInfo(const QString& AVersion) {
    // Rows are not sorted by range, so the first match decides; a later row that overlaps an
    // earlier one is never reached for the shared versions.
    for (const TVersionRow& row : VersionTable())
        if (IsVersionInRange(AVersion, row.Low, row.High))
            return row.Info;
    return UnknownProduct();
}

bool TProductVersion::IsVersionInRange(const QString& AVersion, const QString& ALow,
                                       const QString& AHigh) {
    constexpr qsizetype ComparedParts = 4;
    const QStringList version = AVersion.split(u'.');
    const QStringList low = ALow.split(u'.');
    const QStringList high = AHigh.split(u'.');
    if (version.size() < ComparedParts || low.size() < ComparedParts || high.size() < ComparedParts)
        return false;

    for (qsizetype i = 0; i < ComparedParts; ++i) {
        // Both ends are open, so this version part may be anything, even not a number.
        if (low[i] == Wildcard && high[i] == Wildcard)
            continue;
        // Each part on its own must satisfy low <= version <= high; for example, part three 5
        // against the ends 4 and 7 passes both checks.
        if (!IsPartAtLeast(version[i], low[i]) || !IsPartAtLeast(high[i], version[i]))
            return false;
    }
    return true;
}

bool TProductVersion::IsPartAtLeast(const QString& A, const QString& B) {
    if (B == Wildcard)
        return true;
    const std::optional<qulonglong> a = DecimalNumber(A);
    const std::optional<qulonglong> b = DecimalNumber(B);
    // Either side not being a plain number makes the comparison false, so a pattern part that is
    // neither "xx" nor digits matches no version.
    return a && b && *a >= *b;
}
