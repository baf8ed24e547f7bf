#include "DeviceInfoDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {
using TKind = TSessionEvent::TKind;

const QDateTime Noon(QDate(2026, 12, 13), QTime(12, 0));

QString Line(const TSessionEvent& AEvent) {
    return AEvent.Time.toString("dd.MM.yyyy HH:mm:ss") + '\t' + AEvent.Text() + '\t' +
           AEvent.Detail;
}

// The events table as lines, top row first.
QStringList Rows(const TDeviceInfoDialog& ADialog) {
    QStringList rows;
    const QTableWidget* table = ADialog.Events();
    for (int row = 0; row < table->rowCount(); ++row)
        rows << table->item(row, 0)->text() + '\t' + table->item(row, 1)->text() + '\t' +
                    table->item(row, 2)->text();
    return rows;
}
} // namespace

// The dialog shows the events it is given, newest first: an event added goes on top and the
// engineer's selection stays on the event it was on; an event told anew (a silence that ended)
// is shown as it is now; dropped events are counted under the table.
TEST(DeviceInfoDialog, ShowsTheEventsNewestFirstAndKeepsTheSelection) {
    TDeviceInfoDialog dialog(nullptr);
    TReportContent content;
    content.Events = {{Noon, TKind::PortOpened, "COM3, 2400 бод", -1},
                      {Noon.addSecs(1), TKind::Identified, "30QZ", -1},
                      {Noon.addSecs(5), TKind::Silent, "продолжается", -1}};
    dialog.SetContent(content);
    ASSERT_EQ(Rows(dialog), (QStringList{Line(content.Events[2]), Line(content.Events[1]),
                                         Line(content.Events[0])}));
    EXPECT_EQ(dialog.Note()->text(),
              "Изделие ещё ничего не сообщило: откройте порт и дождитесь данных.");

    dialog.Events()->selectRow(1);
    content.Events.push_back({Noon.addSecs(9), TKind::CommandSent, "«Снять блокировку»", -1});
    dialog.SetContent(content);
    ASSERT_EQ(Rows(dialog).size(), 4);
    EXPECT_EQ(Rows(dialog)[0], Line(content.Events[3]));
    EXPECT_EQ(dialog.EventsText(), Line(content.Events[1])) << "the selection followed its row";

    content.Events[2].Detail = "4 с, до 12:00:09";
    dialog.SetContent(content);
    EXPECT_EQ(Rows(dialog)[1], Line(content.Events[2]));
    EXPECT_FALSE(dialog.findChild<QLabel*>("FDeviceInfoEventsNote")->isVisibleTo(&dialog));

    content.EventsDropped = 7;
    dialog.SetContent(content);
    const auto* note = dialog.findChild<QLabel*>("FDeviceInfoEventsNote");
    EXPECT_TRUE(note->isVisibleTo(&dialog));
    EXPECT_EQ(note->text(), "Более ранних событий: 7 (сеанс хранит события за сутки).");

    dialog.Events()->clearSelection();
    dialog.CopyEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), Rows(dialog).join('\n'))
        << "nothing selected copies every event";
}
