/*
 * Tests the main page's tiles, its button bar and view switching, and how a packet refresh turns
 * device parameters into tile texts. The MainPage fixture builds a fake form, a session, its
 * recording and the page. Packet sets the version and then runs the refreshes of one packet by
 * hand. The cases cover version and date parsing, product quirks, locale-dependent voltage, and
 * the fault tile's ten-refresh rhythm. They also cover the information panel, pause confirmation,
 * column count and tile geometry, and repainting only the tiles that changed.
 */
#include "MainPage.h"
#include "ErrorCodesDevice.h"
#include "FakeMainForm.h"
#include "JournalTestSupport.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {
using enum TCardType;

// A page whose exchanger stands on a port that does not exist: nothing runs the event loop, so
// the test alone decides what the codec holds.
class MainPage : public testing::Test {
protected:
    void Connect() { ConnectStandingStill(session); }
    // Reaches through the session's exchanger, so every test that uses it calls Connect first.
    TParams& Params() { return session.Exchanger()->Protocol3->ParamsRef(); }
    // The version the device answered, followed by the refreshes of one packet.
    void Packet(const TBytes& AVersion) {
        Params().Version = AVersion;
        RefreshPacket(session);
    }
    // Indices follow catalogue order: 1 version, 4 stage, 6 work time, 10 economy key, 11
    // afterburn key, 17 heating element, 22 voltage, 24 faults.
    TStatusCard* Tile(int AIndex) { return page.Cards().at(AIndex); }
    template <typename T> T* Find(const char* AName) {
        return page.findChild<T*>(QLatin1String(AName));
    }

    // Declaration order is construction order: the recording needs the session, and the page needs
    // the session, the recording and the form, so all three precede it.
    TFakeMainForm form;
    TSession session;
    TSessionRecording recording{session};
    TMainPage page{nullptr, session, recording, &form};
};

// Five version parts followed by day, month and two-digit year. This one shows as "22.1.1.9.7"
// with the date 14.11.2026; the third byte chooses the product quirks.
const TBytes Version30QZ{22, 1, 1, 9, 7, 14, 11, 26};            // both quirks off
const TBytes Version30QZGD{22, 1, 5, 9, 7, 14, 11, 26};          // inverted keys
const TBytes Version30QZTransistor{22, 1, 14, 9, 7, 14, 11, 26}; // inverted keys, element enable

// The case tables hold UTF-8 literals; this converts them before comparing with QString values.
QString Text(const char* AUtf8) {
    return QString::fromUtf8(AUtf8);
}
} // namespace

// The catalogue keeps its defaults, but a tile shows no reading until the heater sends one.
TEST_F(MainPage, TilesStartInCatalogueOrderWithNoReading) {
    struct Case {
        const char* Title;
        const char* Icon;
        TCardType Kind;
        const char* Default;
    };
    const Case cases[] = {
        {"Изделие", "\u2699\uFE0F", ctDefault, ""},
        {"Версия ПО", "\u2699\uFE0F", ctDefault, ""},
        {"Серийный номер", "\u2699\uFE0F", ctDefault, ""},
        {"Режим работы", "\u2699\uFE0F", ctDefault, ""},
        {"Стадия", "\U0001F321", ctNumeric, "0"},
        {"Режим", "\U0001F321", ctNumeric, "0"},
        {"Вр. работы", "\U0001F321", ctNumeric, "0 с"},
        {"Вр. на режиме", "\U0001F321", ctNumeric, "0 с"},
        {"Кн. пуск", "🔘", ctBoolean, "ВЫКЛ"},
        {"Кн. помпа", "💧", ctBoolean, "ВЫКЛ"},
        {"Кн. эко. реж.", "🔋", ctBoolean, "ВЫКЛ"},
        {"Кн. реж. догр.", "\u2668", ctBoolean, "ВЫКЛ"},
        {"Об. зад.", "🎚", ctNumeric, "1500 об/с"},
        {"Об. изм.", "📏", ctNumeric, "1485 об/с"},
        {"Блок розж.", "🔥", ctBoolean, "ВКЛ"},
        {"Топл. кл.", "⛽", ctBoolean, "ВКЛ"},
        {"Помпа", "🔧", ctBoolean, "ВКЛ"},
        {"ТЭН", "🔌", ctBoolean, "ВКЛ"},
        {"Индик. плам.", "📊", ctNumeric, "1024 ед."},
        {"Темп. жидк.", "\U0001F321", ctNumeric, "75 °C"},
        {"Темп. перег.", "\U0001F321", ctNumeric, "85 °C"},
        {"Темп. платы", "\U0001F321", ctNumeric, "45 °C"},
        {"Напряжение", "⚡", ctNumeric, "230 В"},
        {"Пламя", "🎇", ctBoolean, "ЕСТЬ"},
        {"Неисправности", "✅", ctDefault, "ОТСУТСТВУЮТ"},
    };
    // The catalogue's product must list exactly as many card entries as there are tiles, in the
    // same order.
    const TProductConfig* product = page.CardManager().GetCurrentProductConfig();
    ASSERT_NE(product, nullptr);
    ASSERT_EQ(page.Cards().size(), std::size(cases));
    ASSERT_EQ(product->CardConfigs().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TStatusCard* card = page.Cards()[static_cast<int>(i)];
        EXPECT_EQ(card->Title(), Text(cases[i].Title)) << i;
        EXPECT_EQ(card->objectName(), Text(cases[i].Title)) << i;
        EXPECT_EQ(card->Icon(), Text(cases[i].Icon)) << i;
        EXPECT_EQ(card->CardType(), cases[i].Kind) << i;
        // Every tile shows a dash and an unlit grey lamp until a refresh writes a reading.
        EXPECT_EQ(card->Value(), "—") << i;
        EXPECT_EQ(card->LampFill(), TColorNames::LightGrey) << i << ": the lamp is off";
        EXPECT_EQ(card->size(), QSize(220, 100)) << i;
        EXPECT_FALSE(card->Status()) << i;
        const TCardConfigItem& entry = product->CardConfigs()[i];
        // The default is joined to its unit by a space: "1500" and "об/с" give "1500 об/с". An
        // empty unit leaves the default bare, for example "0".
        const QString catalogue = entry.UnitText.isEmpty()
                                      ? entry.DefaultValue
                                      : entry.DefaultValue + u' ' + entry.UnitText;
        EXPECT_EQ(catalogue, Text(cases[i].Default)) << i;
    }
    EXPECT_EQ(product->ProductName(), "30/35QZ");
    EXPECT_EQ(page.CardManager().GetAvailableProducts(), QStringList{"30/35QZ"});
}

TEST_F(MainPage, ButtonBarCarriesCaptionsWidthsTagsAndHints) {
    struct Case {
        const char* Name;
        const char* Caption;
        int Width;
        int Tag;
        const char* Hint;
    };
    const Case cases[] = {
        {"FSaveButton", "💾", 40, -1, "Сохранить лог (Ctrl+S)"},
        {"FSaveAsButton", "📁", 40, -1, "Сохранить лог с выбором пути и комментария (Ctrl+Shift+S)"},
        {"FClearTableButton", "🧹 Очистить таблицу", 160, 5, ""},
        {"FStartStopDataExchangerButton", "⏹ Остановить обмен данными", 200,
         3, "Остановить или возобновить обмен данными (Ctrl+Space)"},
        {"FStartStopButton", "🔘 Пуск/Стоп изделия", 160, 0, ""},
        {"FStartStopWaterPumpButton", "🔘 Пуск/Стоп помпы", 160, 1, ""},
        {"FRemoveLockButton", "🔘 Снять блокировку", 160, 2, ""},
    };
    for (const Case& c : cases) {
        const auto* button = Find<QPushButton>(c.Name);
        ASSERT_NE(button, nullptr) << c.Name;
        EXPECT_EQ(button->text(), Text(c.Caption)) << c.Name;
        // At least the design width; wider only where this machine's font needs it.
        EXPECT_GE(button->width(), c.Width) << c.Name;
        // Eight pixels of padding beyond the caption's width, so no caption is clipped in any
        // font.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
            << c.Name;
        EXPECT_EQ(button->toolTip(), Text(c.Hint)) << c.Name;
        // A tag of -1 in the table means the button's Tag property is not checked.
        if (c.Tag >= 0) {
            EXPECT_EQ(button->property("Tag").toInt(), c.Tag) << c.Name;
        }
        EXPECT_NE(button->graphicsEffect(), nullptr) << c.Name;
        EXPECT_FALSE(button->isHidden()) << c.Name; // the form asks for the tiles
    }
    EXPECT_FALSE(Find<QPushButton>("FSaveButton")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("FSaveAsButton")->isEnabled());
    // The public field must point at the same child the page created under that name.
    EXPECT_EQ(page.FStartStopButton, Find<QPushButton>("FStartStopButton"));
}

TEST_F(MainPage, ViewFollowsTheDisplayModeAndKeepsItWithoutOne) {
    auto* tiles = Find<QWidget>("FGridLayout");
    auto* journal = Find<QWidget>("FTableLayout");
    ASSERT_NE(Find<QTableView>("FTableGrid"), nullptr);
    EXPECT_FALSE(tiles->isHidden());
    EXPECT_TRUE(journal->isHidden());

    form.Mode = TDisplayMode::dmJournal;
    page.UpdateDisplayMode();
    EXPECT_TRUE(tiles->isHidden());
    EXPECT_FALSE(journal->isHidden());
    // The lock-removal button stays shown in the journal view.
    EXPECT_FALSE(page.FRemoveLockButton->isHidden());

    // With no mode given, the page keeps the journal view it already shows.
    form.Mode = std::nullopt;
    page.UpdateDisplayMode();
    EXPECT_TRUE(tiles->isHidden());
    EXPECT_FALSE(journal->isHidden());
}

TEST(MainPageAlone, WithoutAWindowShowsNoViewAndStillRefreshes) {
    TSession session;
    TSessionRecording recording(session);
    TMainPage page(nullptr, session, recording, nullptr);
    // Without a form neither view shows, and no information panel is created.
    EXPECT_TRUE(page.findChild<QWidget*>("FGridLayout")->isHidden());
    EXPECT_TRUE(page.findChild<QWidget*>("FTableLayout")->isHidden());
    EXPECT_TRUE(page.FStartStopButton->isHidden());
    EXPECT_EQ(page.findChild<QWidget*>("FInfoPanel"), nullptr);

    page.UpdateCardValues(TDeviceLogRecord{}); // no exchanger: nothing happens
    EXPECT_EQ(page.Cards()[4]->Value(), "—");

    // At this request stage a refresh leaves the tiles untouched. Only after FCountPacks reaches
    // StartStream do refreshes write them. By the tenth refresh the fault tile shows no faults, as
    // in the fault test.
    ConnectStandingStill(session, TDataExchanger::RequestSerialNumber);
    session.Exchanger()->Protocol3->ParamsRef().Stage = 2;
    RefreshPacket(session);
    EXPECT_EQ(page.Cards()[4]->Value(), "—");
    session.Exchanger()->FCountPacks = TDataExchanger::StartStream;
    for (int refresh = 0; refresh < 10; ++refresh)
        RefreshPacket(session);
    EXPECT_EQ(page.Cards()[4]->Value(), "2");
    EXPECT_EQ(page.Cards()[24]->Value(), "ОТСУТСТВУЮТ");
}

TEST(MainPageLayout, ColumnsFollowTheWidth) {
    // 464 and 692 equal 2·228+8 and 3·228+8, the first widths at which 2 and 3 columns fit. 1376
    // is 6·228+8, and wider keeps 6. Zero, tiny and negative widths give one column.
    const std::pair<int, int> cases[] = {{463, 1}, {464, 2}, {1376, 6}, {1960, 6},
                                         {7, 1},   {-40, 1}, {0, 1},    {692, 3}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(TMainPage::CalcCardColumns(width), columns) << width;
}

TEST_F(MainPage, TilesStandOnTheirPitchCentredInTheScrollBox) {
    struct Case {
        int BoxWidth;
        int Columns;
        QSize Layout;
    };
    // The layout's height takes in the 8 by which the last row reaches below the pitch.
    const Case cases[] = {{503, 1, {220, 2700}},
                          {504, 2, {448, 1404}},
                          {960, 4, {904, 756}},
                          {1416, 6, {1360, 540}},
                          {2000, 6, {1360, 540}}};
    // Shown so that resizes lay out the scroll box; processEvents lets the layout settle before
    // geometry is read.
    page.show();
    for (const Case& c : cases) {
        page.resize(c.BoxWidth, 900);
        QApplication::processEvents();
        const auto* box = Find<QScrollArea>("FScrollBox");
        ASSERT_EQ(box->width(), c.BoxWidth);
        const auto* tiles = Find<QWidget>("FGridLayout");
        EXPECT_EQ(tiles->size(), c.Layout) << c.BoxWidth;
        for (int i = 0; i < page.Cards().size(); ++i)
            EXPECT_EQ(Tile(i)->pos(), QPoint(i % c.Columns * 228, i / c.Columns * 108 + 8))
                << c.BoxWidth << " tile " << i;
        // Centering is checked only when the layout is narrower than the viewport.
        if (c.Layout.width() < box->viewport()->width()) {
            EXPECT_EQ(tiles->x(), (box->viewport()->width() - c.Layout.width()) / 2);
        }
    }
    page.resize(960, 900);
    QApplication::processEvents();
    // Tile 24 in 4 columns falls in row 6, column 0: y = 6·108 + 8 = 656.
    EXPECT_EQ(Tile(24)->pos(), QPoint(0, 656));
}

TEST_F(MainPage, RefreshWritesEveryTileFromTheParameters) {
    Connect();
    TParams& p = Params();
    p.AssemblyDevice = 115;
    p.IdDevice = 1234567;
    p.Stage = 2;
    p.Mode = 1;
    p.WorkOperationTime = 12;
    p.ModeOperationTime = 7;
    p.KeyHeaterState_F = 1;
    p.KeyPumpState = 0;
    p.HeaterEconomyState_F = 1;
    p.HeaterEngineStarted_F = 0;
    p.FanSpeedSetPoint = 45;
    p.FanSpeed = -1;
    p.SparkPlugPercentage = 30;
    p.FuelValveState = 2;
    p.PumpState = 1;
    p.ElementOn = 1;
    p.ElementEnableF = 0;
    p.FlameTemperature = 512;
    p.LiquidTemperature = -5;
    p.OverheatTemperature = -127;
    p.PlateTemperature = 31;
    p.Voltage = 24.05;
    p.FlameExistsF = 2;
    p.ErrorCode = 0;
    Packet(Version30QZ);

    struct Case {
        const char* Value;
        int Status; // -1: not an on/off tile
    };
    // Order follows the tiles. The serial joins assembly and id with a dot, times get "сек.",
    // voltage 24.05 shows one decimal as 24.1, and a flame value of 2 reads as present.
    const Case cases[] = {
        {"30QZ", -1},  {"22.1.1.9.7", -1}, {"115.1234567", -1}, {"Розжиг №1", -1}, {"2", -1},
        {"1", -1},     {"12 сек.", -1},    {"7 сек.", -1},      {"ВКЛ", 1},        {"ВЫКЛ", 0},
        {"ВКЛ", 1},    {"ВЫКЛ", 0},        {"45 об./с", -1},    {"-1 об./с", -1},  {"ВКЛ", 1},
        {"ВЫКЛ", 0}, // the tile wants exactly 1
        {"ВКЛ", 1},    {"ВКЛ", 1},         {"512 ед.", -1},     {"-5 °C", -1},     {"-127 °C", -1},
        {"31 °C", -1}, {"24.1 В", -1},     {"ЕСТЬ", 1},         {"0", -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Tile(static_cast<int>(i))->Value(), Text(cases[i].Value)) << i;
        if (cases[i].Status >= 0) {
            EXPECT_EQ(Tile(static_cast<int>(i))->Status(), cases[i].Status == 1) << i;
        }
    }
    // The version tile's title carries the software date after a CRLF; the accessible name joins
    // it with a plain space instead.
    EXPECT_EQ(Tile(1)->Title(), "Версия ПО. Дата ввода \r\n14.11.2026");
    EXPECT_EQ(page.Repository()->Protocol3->ProductName(), "30QZ");
    // Assistive tools hear each value as it is shown.
    for (const TStatusCard* card : page.Cards())
        EXPECT_EQ(card->accessibleDescription(), card->Value()) << card->Title().toStdString();
    EXPECT_EQ(Tile(1)->accessibleName(), "Версия ПО. Дата ввода 14.11.2026");
}

TEST_F(MainPage, VersionAndSoftwareDateTexts) {
    Connect();
    struct Case {
        TBytes Version;
        const char* Shown;
        const char* Date;
    };
    // Run in order: a version that is not 8 bytes long keeps the date seen before.
    const Case cases[] = {
        {{1, 4, 12, 3, 255, 10, 5, 24}, "1.4.12.3", "10.05.2024"},
        {{1, 4, 12, 3, 7, 10, 5, 24}, "1.4.12.3.7", "10.05.2024"},
        {{1, 4, 12, 3, 7, 1}, "1.4.12.3.7", "10.05.2024"},
        {{2, 0, 9}, "2.0.9", "10.05.2024"},
        {{3, 1, 2, 3, 255}, "3.1.2.3", "10.05.2024"},
        {{}, "", "10.05.2024"},
        {{22, 1, 1, 9, 0, 1, 2, 0}, "22.1.1.9.0", "01.02.2000"},
    };
    for (const Case& c : cases) {
        Packet(c.Version);
        EXPECT_EQ(session.Version(), c.Shown);
        EXPECT_EQ(session.DateVersion(), c.Date) << c.Shown;
        EXPECT_EQ(Tile(1)->Value(), c.Shown);
        EXPECT_EQ(Tile(1)->Title(), QString("Версия ПО. Дата ввода \r\n") + c.Date);
    }
}

TEST_F(MainPage, ProductQuirksInvertTheKeysAndPickTheHeatingElement) {
    Connect();
    struct Case {
        const char* Name;
        TBytes Version;
        int Economy, Engine, ElementOn, ElementEnable;
        const char* EconomyShown;
        const char* EngineShown;
        const char* ElementShown;
    };
    // Version30QZTransistor takes the element tile from ElementEnableF and ignores ElementOn, as
    // its two cases show; the others follow ElementOn. Inverted keys read opposite to the plain
    // product for the same values.
    const Case cases[] = {
        {"plain, economy 1", Version30QZ, 1, 0, 1, 0, "ВКЛ", "ВЫКЛ", "ВКЛ"},
        {"inverted, economy 0", Version30QZGD, 0, 1, 1, 0, "ВКЛ", "ВЫКЛ", "ВКЛ"},
        {"inverted, economy 2", Version30QZGD, 2, 3, 0, 1, "ВКЛ", "ВЫКЛ", "ВЫКЛ"},
        {"inverted, economy 1", Version30QZGD, 1, -1, 0, 0, "ВЫКЛ", "ВЫКЛ", "ВЫКЛ"},
        {"element enable", Version30QZTransistor, 1, 0, 0, 1, "ВЫКЛ", "ВКЛ", "ВКЛ"},
        {"element enable off", Version30QZTransistor, 0, 0, 1, 0, "ВКЛ", "ВКЛ", "ВЫКЛ"},
    };
    for (const Case& c : cases) {
        Params().HeaterEconomyState_F = c.Economy;
        Params().HeaterEngineStarted_F = c.Engine;
        Params().ElementOn = c.ElementOn;
        Params().ElementEnableF = c.ElementEnable;
        Packet(c.Version);
        EXPECT_EQ(Tile(10)->Value(), Text(c.EconomyShown)) << c.Name;
        EXPECT_EQ(Tile(10)->Status(), Tile(10)->Value() == "ВКЛ") << c.Name;
        // The lamp is lime green when the tile reads on and grey otherwise.
        EXPECT_EQ(Tile(10)->LampFill(),
                  Tile(10)->Status() ? TColorNames::LimeGreen : TColorNames::Grey)
            << c.Name;
        EXPECT_EQ(Tile(11)->Value(), Text(c.EngineShown)) << c.Name;
        EXPECT_EQ(Tile(17)->Value(), Text(c.ElementShown)) << c.Name;
    }
}

TEST_F(MainPage, VoltageTakesOneDecimalInTheLocaleSeparator) {
    Connect();
    const QLocale before;
    struct Case {
        QLocale::Language Language;
        double Voltage;
        const char* Shown;
    };
    // One decimal with the locale's separator and no group separator, so 1234.5 shows as "1234,5"
    // in German and 0.04 rounds to "0.0". The default locale is restored afterwards so later tests
    // are unaffected.
    const Case cases[] = {{QLocale::C, 12.345, "12.3 В"},
                          {QLocale::Russian, 12.345, "12,3 В"},
                          {QLocale::German, 1234.5, "1234,5 В"},
                          {QLocale::C, -1.0, "-1.0 В"},
                          {QLocale::C, 0.04, "0.0 В"}};
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.Language));
        Params().Voltage = c.Voltage;
        Packet(Version30QZ);
        EXPECT_EQ(Tile(22)->Value(), Text(c.Shown));
    }
    QLocale::setDefault(before);
}

TEST_F(MainPage, FaultReachesTheStatusLineEveryTenthRefresh) {
    Connect();
    Params().ErrorCode = 13;
    const TErrorInfo info = GetErrorInfo(13);
    // For nine refreshes the tile shows the bare code in grey and nothing reaches the status line.
    for (int refresh = 1; refresh <= 9; ++refresh) {
        Packet(Version30QZ);
        EXPECT_EQ(Tile(24)->Value(), "13") << refresh;
        EXPECT_EQ(Tile(24)->ValueColor(), TColorNames::Grey);
    }
    EXPECT_TRUE(form.Reports.empty());
    // The tenth refresh explains the code on the tile, reports it in the error colour, and puts
    // description, cause and solution into the status label's hint.
    Packet(Version30QZ);
    EXPECT_EQ(Tile(24)->Value(), "Код 13: " + info.Description);
    ASSERT_EQ(form.Reports.size(), 1u);
    EXPECT_EQ(form.Reports[0], (TStatusReport{" Ошибка 13: " + info.Description, 0xFFFF0000}));
    EXPECT_EQ(form.StatusLabel.toolTip(), "Описание: " + info.Description + "\r\nПричина: " +
                                              info.Comment + "\r\nРешение: " + info.Solution);
    Packet(Version30QZ);
    EXPECT_EQ(Tile(24)->Value(), "Код 13: " + info.Description) << "the explanation stays";

    // The fault clears: the bare 0 in green until the tenth refresh after the last renewal.
    Params().ErrorCode = 0;
    // The explaining refresh was the tenth, the one just above was the first after it, so this
    // loop covers the second to ninth. The bare 0 stays until the next tenth refresh.
    for (int refresh = 2; refresh <= 9; ++refresh) {
        Packet(Version30QZ);
        EXPECT_EQ(Tile(24)->Value(), "0") << refresh;
    }
    // This tenth refresh shows no faults in green, reports it once and clears the hint; the text
    // then stays on later refreshes.
    Packet(Version30QZ);
    EXPECT_EQ(Tile(24)->Value(), "ОТСУТСТВУЮТ");
    EXPECT_TRUE(Tile(24)->Status());
    EXPECT_EQ(Tile(24)->ValueColor(), TColorNames::Green);
    ASSERT_EQ(form.Reports.size(), 2u);
    EXPECT_EQ(form.Reports[1], (TStatusReport{" Ошибок не обнаружено", 0xFF008000}));
    EXPECT_EQ(form.StatusLabel.toolTip(), "");
    Packet(Version30QZ);
    EXPECT_EQ(Tile(24)->Value(), "ОТСУТСТВУЮТ") << "no flicker back to the bare code";
    EXPECT_EQ(Tile(24)->ValueColor(), TColorNames::Green);
    Params().ErrorCode = 5;
    Packet(Version30QZ);
    // A new code is shown as soon as it arrives, without waiting for the tenth refresh.
    EXPECT_EQ(Tile(24)->Value(), "5") << "a new code is shown at once";
}

TEST_F(MainPage, InformationPanelAppearsWithTheFirstRefresh) {
    auto* panel = form.Sidebar.findChild<QWidget*>("FInfoPanel");
    ASSERT_NE(panel, nullptr);
    // The panel exists in the sidebar from the start but stays hidden until the first refresh.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->height(), 160);
    Connect();
    Params().AssemblyDevice = 115;
    Params().IdDevice = 42;
    Packet({1, 4, 12, 3, 255, 10, 5, 24});
    EXPECT_FALSE(panel->isHidden());
    form.Sidebar.show();
    QApplication::processEvents();
    const std::pair<const char*, const char*> labels[] = {
        {"FProductNameLabel", "Изделие: Неизвестно"},
        {"FVersionLabel", "Версия ПО: 1.4.12.3"},
        {"FDateVersionLabel", "Дата ввода ПО: 10.05.2024"},
        {"FSerialNumberLabel", "Серийный номер: 115.42"}};
    int top = -1;
    for (const auto& [name, text] : labels) {
        const auto* label = form.Sidebar.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), Text(text));
        // The labels must stand top to bottom in the listed order once the sidebar is shown and
        // laid out.
        EXPECT_GT(label->y(), top) << name << " stands below the one before";
        top = label->y();
    }
}

// A press sends at once and the button waits for the heater; one that never answers gives the
// button back when the time to confirm is over, showing what now stands.
TEST_F(MainPage, PauseIsSentAtOnceAndItsButtonWaitsForTheHeater) {
    // Before Connect there is no exchanger, so a press changes nothing.
    page.FStartStopDataExchangerButton->click(); // no exchanger: nothing
    EXPECT_EQ(page.FStartStopDataExchangerButton->text(),
              "⏹ Остановить обмен данными");
    Connect();
    EXPECT_FALSE(page.FStartStopDataExchangerButton->isEnabled()) << "the port is not open";
    // The button becomes usable only once the session reports the connection open.
    session.ConnectionChanged(*session.Exchanger(), true, QString());
    ASSERT_TRUE(page.FStartStopDataExchangerButton->isEnabled());

    QSignalSpy unconfirmed(&session, &TSession::CommandUnconfirmed);
    page.FStartStopDataExchangerButton->click();
    // The stop request goes out with the press itself, not on a later refresh. The hourglass
    // caption and the disabled button block a second press, while the product button stays usable.
    EXPECT_EQ(page.Repository()->FCountPacks, TDataExchanger::PauseStreamLegacy)
        << "the first stop request went out with the press";
    EXPECT_EQ(page.FStartStopDataExchangerButton->text(), "⏳ Остановить обмен данными");
    EXPECT_FALSE(page.FStartStopDataExchangerButton->isEnabled()) << "no second press meanwhile";
    EXPECT_TRUE(page.FStartStopButton->isEnabled());

    // Waits two seconds past the confirmation time for the unconfirmed signal, which names the
    // pause command.
    ASSERT_TRUE(unconfirmed.wait(TSession::ConfirmWithinMs + 2000));
    EXPECT_EQ(unconfirmed[0][0].value<TSession::TCommand>(), TSession::TCommand::Pause);
    EXPECT_EQ(page.FStartStopDataExchangerButton->text(), "▶ Возобновить обмен данными");
    EXPECT_TRUE(page.FStartStopDataExchangerButton->isEnabled());
    // Once the button is given back, a press sends the resume request and waits again in the same
    // way.
    page.FStartStopDataExchangerButton->click();
    EXPECT_EQ(page.Repository()->FCountPacks, TDataExchanger::ResumeStreamLegacy);
    EXPECT_EQ(page.FStartStopDataExchangerButton->text(), "⏳ Возобновить обмен данными");
}

namespace {
// Counts the paint events of the widgets it watches.
class TPaintCounter : public QObject {
public:
    // Returns false so every paint still reaches the tile; only the count changes.
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
    int Paints = 0;
};
} // namespace

TEST_F(MainPage, OnlyTilesWhoseLookChangedAreRepainted) {
    page.resize(1600, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Connect();
    Params().Stage = 3;
    Params().WorkOperationTime = 100;
    Packet(Version30QZ);
    QApplication::processEvents();

    // Sized once before the filters are installed and never resized afterwards, so the addresses
    // handed to the tiles stay valid.
    std::vector<TPaintCounter> counters(page.Cards().size());
    for (int i = 0; i < page.Cards().size(); ++i)
        Tile(i)->installEventFilter(&counters[i]);
    // Lists the tiles painted since the last call and resets their counts through std::exchange.
    const auto painted = [&] {
        std::vector<int> indices;
        for (std::size_t i = 0; i < counters.size(); ++i)
            if (std::exchange(counters[i].Paints, 0) > 0)
                indices.push_back(static_cast<int>(i));
        return indices;
    };

    // A refresh with unchanged values must repaint no tile.
    RefreshPacket(session);
    QApplication::processEvents();
    EXPECT_EQ(painted(), std::vector<int>{});

    Params().WorkOperationTime = 101;
    RefreshPacket(session);
    QApplication::processEvents();
    // Changing only the work time repaints only tile 6.
    EXPECT_EQ(painted(), std::vector<int>{6});

    // Past the tenth refresh, when the fault tile explains the code once and keeps it.
    std::vector<int> repainted;
    // Twenty-five refreshes pass the tenth refresh, where the fault tile changes text once; it
    // must be the only tile repainted.
    for (int refresh = 0; refresh < 25; ++refresh) {
        RefreshPacket(session);
        QApplication::processEvents();
        for (const int index : painted())
            repainted.push_back(index);
    }
    EXPECT_EQ(repainted, std::vector<int>{24});
    EXPECT_EQ(Tile(24)->Value(), "ОТСУТСТВУЮТ");
}
