#include "TrendsPage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

// What the page tells without its charts: the report and a build without Qt Charts use it too.

namespace {
// The stages the heaters number alike: 0 stand-by, 1 preparation, 2 ignition, 3 operation,
// 4 blow-down, 5 test; anything else is shown as one more colour.
struct TStageLook {
    const char* Name;
    TAlphaColor Color;
};
constexpr TStageLook StageLooks[] = {
    {"Ожидание", 0xFFBDBDBD},   {"Подготовка", 0xFF81D4FA}, {"Розжиг", 0xFFFFA726},
    {"Работа", 0xFF66BB6A},     {"Продувка", 0xFFAB47BC},   {"Тест", 0xFF8D6E63},
    {"Неизвестно", 0xFF546E7A},
};
} // namespace

std::size_t TTrendsPage::StageSlot(std::int32_t AStage) {
    static_assert(std::size(StageLooks) == OtherStage + 1);
    return static_cast<std::size_t>(AStage >= 0 && AStage < OtherStage ? AStage : OtherStage);
}

QColor TTrendsPage::StageColor(std::int32_t AStage) {
    return QColor::fromRgba(StageLooks[StageSlot(AStage)].Color);
}

QString TTrendsPage::StageName(std::int32_t AStage) {
    return QString::fromUtf8(StageLooks[StageSlot(AStage)].Name);
}

qint64 TTrendsPage::ReplayStart(const QString& AFileName) {
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}) \\["));
    const QRegularExpressionMatch match = stamp.match(QFileInfo(AFileName).fileName());
    if (match.hasMatch()) {
        const QDateTime named =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        if (named.isValid())
            return named.toMSecsSinceEpoch();
    }
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
}
