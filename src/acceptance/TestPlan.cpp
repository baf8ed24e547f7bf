/*
 * Reads a hand-written TOML acceptance plan into a TTestPlan, or returns the first fault found as
 * a TPlanError with its file and line. Load caps the file size and reads the bytes. Parse then
 * runs the TOML parser, hashes the bytes and walks the root table for name, products,
 * allowed-faults and steps, in that order. One TPlanReader is shared by that walk and keeps only
 * the first error, so later checks may still run but never replace it. Whenever an error was
 * recorded, Parse returns it instead of the plan. KindNames ties each step kind to its key in the
 * file and to its title for testers.
 */
#include "TestPlan.h"

#include "ProductVersionInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <set>

#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

namespace {

// Links one step kind to its key in a plan file and its display title; both strings stay static
// for the program's life.
struct TKindName {
    TPlanStepKind Kind;
    const char* Key;
    const char* Title;
};

// The only table of step kinds: Step looks kinds up by key, and TPlanStep::Title and
// TPlanStep::Key look them up by kind, so a kind missing here reads as unknown and shows as an
// empty string.
constexpr TKindName KindNames[] = {
    {TPlanStepKind::WaitStream, "wait-stream", "Ожидание данных"},
    {TPlanStepKind::Start, "start", "Пуск"},
    {TPlanStepKind::Hold, "hold", "Работа"},
    {TPlanStepKind::PumpOn, "pump-on", "Включение насоса"},
    {TPlanStepKind::PumpOff, "pump-off", "Выключение насоса"},
    {TPlanStepKind::Stop, "stop", "Останов"},
};

// Reads one plan; the first fault found ends the reading.
class TPlanReader {
public:
    TPlanReader(const QString& AFile) : FFile(AFile) {}

    // Set by the first Fail call and never cleared; Parse tests it to decide between returning the
    // plan and returning the error.
    std::optional<TPlanError> Error;

    // Later faults are dropped, so the reported line is the first problem met in reading order.
    void Fail(const toml::node* ANode, const QString& AReason) {
        if (Error)
            return;
        const int line = ANode ? static_cast<int>(ANode->source().begin.line) : 0;
        Error = TPlanError{FFile, line, AReason};
    }

    // Returns the key's value, or nullopt when it is absent or refused. Integers and floats are
    // both accepted as doubles. Zero passes here, so callers that need a positive value check for
    // zero themselves.
    std::optional<double> Number(const toml::table& ATable, const char* AKey, bool ARequired,
                                 const QString& AWhere) {
        const toml::node* node = ATable.get(AKey);
        if (!node) {
            if (ARequired)
                Fail(&ATable, QStringLiteral("%1: не задано «%2»").arg(AWhere, Latin(AKey)));
            return std::nullopt;
        }
        const std::optional<double> value = node->value<double>();
        // Refuses anything that is not a number, and also infinities, NaN and negative values: -5,
        // "10" and inf all fail, while 0 and 2.5 pass.
        if (!value || !node->is_number() || !std::isfinite(*value) || *value < 0) {
            Fail(node, QStringLiteral("%1: «%2» должно быть неотрицательным числом")
                           .arg(AWhere, Latin(AKey)));
            return std::nullopt;
        }
        return value;
    }

    // An absent key gives nullopt with no error, because every range limit is optional. A present
    // key must be a two-number array with low ≤ high.
    std::optional<TPlanRange> Range(const toml::table& ATable, const char* AKey,
                                    const QString& AWhere, bool ANegativeAllowed) {
        const toml::node* node = ATable.get(AKey);
        if (!node)
            return std::nullopt;
        const toml::array* array = node->as_array();
        const auto bad = [&] {
            Fail(node, QStringLiteral("%1: «%2» должно быть парой чисел [от, до], от ≤ до")
                           .arg(AWhere, Latin(AKey)));
            return std::nullopt;
        };
        // Checking both elements as numbers first is what lets the dereferences below assume
        // value<double> holds a value.
        if (!array || array->size() != 2 || !(*array)[0].is_number() ||
            !(*array)[1].is_number())
            return bad();
        const double low = *(*array)[0].value<double>();
        const double high = *(*array)[1].value<double>();
        // For example, [10, 90] passes; [90, 10] is refused; [-40, 95] passes only where negatives
        // are allowed (coolant, not voltage).
        if (!std::isfinite(low) || !std::isfinite(high) || low > high ||
            (!ANegativeAllowed && low < 0))
            return bad();
        return TPlanRange{low, high};
    }

    // Keys in the source are plain ASCII literals, so Latin-1 is enough for them; Text is for
    // strings taken from the file, which may be UTF-8.
    static QString Latin(const char* AText) { return QString::fromLatin1(AText); }

    static QString Text(std::string_view AText) {
        return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
    }

    // Keys a table may hold; the first other one is refused.
    void OnlyKeys(const toml::table& ATable, std::initializer_list<const char*> AKeys,
                  const QString& AWhere) {
        for (const auto& [key, node] : ATable) {
            bool known = false;
            for (const char* allowed : AKeys)
                known = known || key.str() == allowed;
            // Only the first unknown key sets the error, because Fail ignores every call after it;
            // the loop still visits all keys.
            if (!known)
                Fail(&node, QStringLiteral("%1: неизвестное значение «%2»")
                                .arg(AWhere, Text(key.str())));
        }
    }

    // Builds one step from a [[steps]] table. On an unreadable or unknown "step" value it returns
    // the step half-filled after calling Fail, and Parse discards it by returning the error.
    TPlanStep Step(const toml::table& ATable, int AIndex) {
        TPlanStep step;
        step.Line = static_cast<int>(ATable.source().begin.line);
        QString where = QStringLiteral("шаг %1").arg(AIndex + 1);
        const toml::node* kindNode = ATable.get("step");
        const std::optional<std::string_view> kind =
            kindNode ? kindNode->value<std::string_view>() : std::nullopt;
        // A missing key and a non-string value both land here; the error points at the value when
        // there is one, else at the step's table.
        if (!kind) {
            Fail(kindNode ? kindNode : &ATable,
                 where + QStringLiteral(": не задано «step» (что делает шаг: wait-stream, start, "
                                        "hold, pump-on, pump-off или stop)"));
            return step;
        }
        // Matching is exact and case-sensitive: "Start" is refused while "start" is accepted.
        const TKindName* found = nullptr;
        for (const TKindName& name : KindNames)
            if (*kind == name.Key)
                found = &name;
        if (!found) {
            Fail(kindNode, where + QStringLiteral(": неизвестный шаг «%1»; допустимо: "
                                                  "wait-stream, start, hold, pump-on, pump-off, "
                                                  "stop")
                                       .arg(Text(*kind)));
            return step;
        }
        step.Kind = found->Kind;
        where += QStringLiteral(" (%1)").arg(Latin(found->Key));
        // Every kind except hold takes only a time limit, so any hold-only key on such a step is
        // refused as unknown.
        if (step.Kind != TPlanStepKind::Hold) {
            OnlyKeys(ATable, {"step", "within"}, where);
            if (const auto within = Number(ATable, "within", true, where))
                step.Within = *within;
            // Skipped once an error is recorded, because a failed read leaves Within at 0.
            // Otherwise within = 0 passes Number and is refused here as not above zero.
            if (!Error && step.Within <= 0)
                Fail(ATable.get("within"), where + QStringLiteral(": «within» должно быть больше "
                                                                  "нуля"));
            return step;
        }
        // Hold is the only kind that carries measured limits; every limit key except duration is
        // optional and left unchecked when absent.
        OnlyKeys(ATable,
                 {"step", "duration", "warm-up", "coolant", "warm-up-rise", "voltage",
                  "fan-tolerance", "fan-settle", "flame-above", "overheat-margin"},
                 where);
        if (const auto duration = Number(ATable, "duration", true, where))
            step.Duration = *duration;
        // As with within, a duration of 0 is refused; a missing one has already failed as
        // required.
        if (!Error && step.Duration <= 0)
            Fail(ATable.get("duration"), where + QStringLiteral(": «duration» должно быть больше "
                                                                "нуля"));
        step.WarmUp = Number(ATable, "warm-up", false, where).value_or(0);
        // The warm-up must end inside the hold: with duration 60, a warm-up of 30 passes and 60 is
        // refused. An absent warm-up counts as 0.
        if (!Error && step.WarmUp >= step.Duration)
            Fail(ATable.get("warm-up"), where + QStringLiteral(": «warm-up» должно быть меньше "
                                                               "«duration»"));
        step.Coolant = Range(ATable, "coolant", where, true);
        step.WarmUpRise = Number(ATable, "warm-up-rise", false, where);
        // A rise rate is measured over the warm-up, so it needs a warm-up longer than zero:
        // warm-up-rise with no warm-up is refused.
        if (!Error && step.WarmUpRise && step.WarmUp <= 0)
            Fail(ATable.get("warm-up-rise"),
                 where + QStringLiteral(": «warm-up-rise» требует «warm-up» больше нуля"));
        step.Voltage = Range(ATable, "voltage", where, false);
        step.FanTolerance = Number(ATable, "fan-tolerance", false, where);
        // When absent, FanSettle keeps the value the step was built with rather than becoming 0.
        step.FanSettle = Number(ATable, "fan-settle", false, where).value_or(step.FanSettle);
        step.FlameAbove = Number(ATable, "flame-above", false, where);
        step.OverheatMargin = Number(ATable, "overheat-margin", false, where);
        return step;
    }

private:
    QString FFile;
};

} // namespace

// Returns an empty string for a kind that is not in KindNames.
QString TPlanStep::Title() const {
    for (const TKindName& name : KindNames)
        if (name.Kind == Kind)
            return QString::fromUtf8(name.Title);
    return {};
}

QString TPlanStep::Key(TPlanStepKind AKind) {
    for (const TKindName& name : KindNames)
        if (name.Kind == AKind)
            return QString::fromLatin1(name.Key);
    return {};
}

QString TPlanError::Text() const {
    if (Line > 0)
        return QStringLiteral("%1:%2: %3").arg(File).arg(Line).arg(Reason);
    return QStringLiteral("%1: %2").arg(File, Reason);
}

bool TTestPlan::AppliesTo(const QString& AProductName) const {
    return Products.contains(AProductName);
}

// AFileName is used only to label errors and the plan; nothing is read from disk here.
std::variant<TTestPlan, TPlanError> TTestPlan::Parse(const QByteArray& AText,
                                                     const QString& AFileName) {
    const std::string source = AFileName.toStdString();
    // The file name is passed as the source path, so the parser's own error positions name this
    // file.
    toml::parse_result parsed =
        toml::parse(std::string_view(AText.constData(), static_cast<std::size_t>(AText.size())),
                    source);
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        return TPlanError{AFileName, static_cast<int>(error.source().begin.line),
                          QStringLiteral("не TOML: ") +
                              TPlanReader::Text(error.description())};
    }
    const toml::table& root = parsed.table();
    TPlanReader reader(AFileName);
    TTestPlan plan;
    plan.FileName = AFileName;
    // The hash covers the raw bytes as given, comments and spacing included, so any edit to the
    // file changes it; Qt's toHex gives lowercase digits.
    plan.Sha256 = QString::fromLatin1(
        QCryptographicHash::hash(AText, QCryptographicHash::Sha256).toHex());
    const QString where = QStringLiteral("план");
    reader.OnlyKeys(root, {"name", "products", "allowed-faults", "steps"}, where);

    // A name that is not a string, or is only spaces, ends up empty after trimming and is refused
    // on the next line.
    const toml::node* name = root.get("name");
    if (const auto text = name ? name->value<std::string_view>() : std::nullopt)
        plan.Name = TPlanReader::Text(*text).trimmed();
    if (plan.Name.isEmpty())
        reader.Fail(name, QStringLiteral("план: не задано «name» (название плана)"));

    const toml::node* products = root.get("products");
    const toml::array* productList = products ? products->as_array() : nullptr;
    if (!productList || productList->empty())
        reader.Fail(products, QStringLiteral("план: «products» должно быть списком изделий, "
                                             "например [\"30QZ\"]"));
    // Each listed product must match a name from TProductVersion::KnownNames exactly. A non-string
    // entry becomes an empty name, which is refused with the list of valid names.
    const QStringList known = TProductVersion::KnownNames();
    if (productList)
        for (const toml::node& product : *productList) {
            const auto text = product.value<std::string_view>();
            const QString productName = text ? TPlanReader::Text(*text) : QString();
            // A duplicate product is dropped without an error, so ["30QZ", "30QZ"] yields one
            // entry.
            if (!known.contains(productName))
                reader.Fail(&product, QStringLiteral("план: неизвестное изделие «%1»; допустимо: "
                                                     "%2")
                                          .arg(productName, known.join(QStringLiteral(", "))));
            else if (!plan.Products.contains(productName))
                plan.Products << productName;
        }

    std::vector<int> allowed;
    // The key is optional, so a plan without it allows no fault codes; when present, it must be an
    // array.
    if (const toml::node* faults = root.get("allowed-faults")) {
        const toml::array* list = faults->as_array();
        if (!list)
            reader.Fail(faults, QStringLiteral("план: «allowed-faults» должно быть списком кодов"));
        else
            for (const toml::node& code : *list) {
                // value_exact accepts only a TOML integer, so 7.0 and "7" are refused as well as 0
                // and 256.
                const auto value = code.value_exact<std::int64_t>();
                if (!value || *value < 1 || *value > 255)
                    reader.Fail(&code, QStringLiteral("план: код неисправности в «allowed-faults» "
                                                      "— целое число от 1 до 255"));
                else
                    allowed.push_back(static_cast<int>(*value));
            }
    }

    // An absent key, a non-array or an empty array are all refused: a plan needs at least one
    // step.
    const toml::node* steps = root.get("steps");
    const toml::array* stepList = steps ? steps->as_array() : nullptr;
    if (!stepList || stepList->empty())
        reader.Fail(steps ? steps : nullptr,
                    QStringLiteral("план: нет шагов; каждый шаг — таблица [[steps]]"));
    else
        for (std::size_t index = 0; index < stepList->size() && !reader.Error; ++index) {
            // Reading stops at the first step that is not a table, or at the first step whose
            // reading recorded an error.
            const toml::table* table = (*stepList)[index].as_table();
            if (!table) {
                reader.Fail(&(*stepList)[index],
                            QStringLiteral("шаг %1: должен быть таблицей [[steps]]").arg(index + 1));
                break;
            }
            TPlanStep step = reader.Step(*table, static_cast<int>(index));
            // The plan-level fault list is copied into every step, so each step carries the same
            // allowed codes.
            step.AllowedFaults = allowed;
            plan.Steps.push_back(step);
        }
    // Any recorded fault, including one from name or products, discards the partly built plan.
    if (reader.Error)
        return *reader.Error;
    return plan;
}

std::variant<TTestPlan, TPlanError> TTestPlan::Load(const QString& AFileName) {
    QFile file(AFileName);
    // The size comes from the file system before any read, so a large file is refused unread. A
    // file that does not exist reports size 0 and fails at open instead.
    if (QFileInfo(AFileName).size() > MaxFileSize)
        return TPlanError{AFileName, 0, QStringLiteral("файл больше 1 МБ — это не план")};
    if (!file.open(QIODevice::ReadOnly))
        return TPlanError{AFileName, 0, QStringLiteral("не читается: ") + file.errorString()};
    return Parse(file.readAll(), AFileName);
}
