// Evaluation of configured parameter texts against the table of the
// independent reference script (evaluation_reference.py beside this file),
// the spread of the pseudo-random picks, and the malformed forms that must
// leave a value alone with one log line.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/ParameterEvaluation.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace evaluationtest {
namespace {

using namespace PlatformLib;

// Parameters with a dimension do not register with the service: these stay
// private to the test.
constexpr int kPrivateDim = 0;

struct EvaluationRow {
    int line = 0;
    std::string type, name, defaultText, text, expected;
    Qv::u32 connection = 0;
};

std::string Unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char c = field[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<EvaluationRow> ReadEvaluationTable()
{
    const std::string path =
        std::string(ZZ_TEST_DATA_DIR) + "/../src/Process/PlatformLib/Telemetry/evaluation_table.tsv";
    std::istringstream in(zztest::readFile(path));
    std::vector<EvaluationRow> rows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        EXPECT_EQ(fields.size(), 6u) << "line " << number;
        if (fields.size() != 6)
            continue;
        EvaluationRow row;
        row.line = number;
        row.type = fields[0];
        row.name = fields[1];
        row.connection = static_cast<Qv::u32>(std::stoul(fields[2], nullptr, 16));
        row.defaultText = Unescape(fields[3]);
        row.text = Unescape(fields[4]);
        row.expected = Unescape(fields[5]);
        rows.push_back(row);
    }
    return rows;
}

Qv::PureString View(const std::string& text)
{
    return Qv::PureString(text.data(), static_cast<Qv::s32>(text.size()));
}

std::string FloatBits(float value)
{
    Qv::u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

// The value the parameter of the row's type gets from the row's text, as
// the table writes it ("=" when it kept its default).
std::string Evaluate(const EvaluationRow& row)
{
    const Qv::PureString name = View(row.name);
    if (row.type == "int") {
        const long long initial = std::stoll(row.defaultText);
        GameServerIntParameter p(name, 9001, kPrivateDim, initial);
        p.EvaluateText(View(row.text), row.connection);
        return row.expected == "=" && p.Get() == initial ? "=" : std::to_string(p.Get());
    }
    if (row.type == "float") {
        const float initial = std::stof(row.defaultText);
        GameServerFloatParameter p(name, 9002, kPrivateDim, initial);
        p.EvaluateText(View(row.text), row.connection);
        return row.expected == "=" && FloatBits(p.Get()) == FloatBits(initial) ? "=" : FloatBits(p.Get());
    }
    if (row.type == "bool") {
        const bool initial = row.defaultText == "True";
        GameServerBoolParameter p(name, 9003, kPrivateDim, initial);
        p.EvaluateText(View(row.text), row.connection);
        return row.expected == "=" && p.Get() == initial ? "=" : (p.Get() ? "True" : "False");
    }
    const Qv::String initial(View(row.defaultText));
    GameServerStrParameter p(name, 9004, kPrivateDim, initial);
    p.EvaluateText(View(row.text), row.connection);
    const std::string value(p.Get().chars() ? p.Get().chars() : "", static_cast<size_t>(p.Get().length()));
    return row.expected == "=" && value == row.defaultText ? "=" : value;
}

// Every row of the reference table: the same value, and one log line exactly
// for the malformed forms ("=": the default stays).
TEST(EvaluationTable, MatchesTheReferenceScript)
{
    const std::vector<EvaluationRow> rows = ReadEvaluationTable();
    ASSERT_GT(rows.size(), 150u) << "the table beside the reference script is missing or cut";
    for (const EvaluationRow& row : rows) {
        zztest::LogCapture log(log_serverparameters);
        EXPECT_EQ(Evaluate(row), row.expected)
            << "line " << row.line << ": " << row.type << " '" << row.text << "' connection " << row.connection;
        EXPECT_EQ(log.countContaining("Server parameter '" + row.name + "'"), row.expected == "=" ? 1 : 0)
            << "line " << row.line << ": " << row.text;
    }
}

TEST(EvaluationTable, RangePickIsStablePerConnectionAndSpreadsAcross)
{
    std::set<long long> seen;
    for (Qv::u32 connection = 0; connection < 200; ++connection) {
        GameServerIntParameter p(Qv::PureString("SpreadLevel"), 9010, kPrivateDim, 0);
        p.EvaluateText(Qv::PureString("$RandomRange(1,10,1)"), connection);
        const long long first = p.Get();
        p.EvaluateText(Qv::PureString("$RandomRange(1,10,1)"), connection);
        EXPECT_EQ(p.Get(), first) << connection;
        EXPECT_GE(first, 1);
        EXPECT_LE(first, 10);
        seen.insert(first);
    }
    EXPECT_EQ(seen.size(), 10u);
}

// Histograms over many connection numbers: the mean of four draws gathers in
// the middle; a negative range almost never gives its lowest value and gives
// its highest twice as often (kept as the picks have always been); the
// weighted form follows its weights; a float range stays in [min, max).
TEST(EvaluationTable, PickDistributions)
{
    std::map<long long, int> mean4, negative;
    std::map<std::string, int> weighted;
    for (Qv::u32 connection = 0; connection < 2000; ++connection) {
        const Qv::PureString seed("Distribution");
        mean4[PseudoRandomInt(seed, connection, 1, 10, 4)]++;
        negative[PseudoRandomInt(seed, connection, -5, -1, 1)]++;
        GameServerStrParameter text(seed, 9011, kPrivateDim, Qv::String());
        text.EvaluateText(Qv::PureString("$WeightedRandomList(x:1,y:3)"), connection);
        weighted[std::string(text.Get().chars(), static_cast<size_t>(text.Get().length()))]++;
        GameServerFloatParameter factor(seed, 9012, kPrivateDim, 9.0f);
        factor.EvaluateText(Qv::PureString("$RandomRange(0.5,1.5,1)"), connection);
        EXPECT_GE(factor.Get(), 0.5f);
        EXPECT_LT(factor.Get(), 1.5f);
    }
    EXPECT_GT(mean4[5] + mean4[6], 4 * (mean4[1] + mean4[10]));
    EXPECT_EQ(negative[-5], 0);
    EXPECT_GT(negative[-1], 3 * negative[-4] / 2);
    EXPECT_EQ(weighted.size(), 2u);
    EXPECT_GT(weighted["y"], 2 * weighted["x"]);
    EXPECT_LT(weighted["y"], 4 * weighted["x"]);
}

TEST(EvaluationTable, ExtremeRangesStayDefined)
{
    const Qv::PureString seed("Extreme");
    for (Qv::u32 connection = 0; connection < 50; ++connection) {
        const Qv::s64 wide = PseudoRandomInt(seed, connection, INT64_MIN, INT64_MAX, 1);
        EXPECT_LE(wide, INT64_MAX);
        EXPECT_EQ(PseudoRandomInt(seed, connection, INT64_MAX, INT64_MAX, 3), INT64_MAX);
        EXPECT_EQ(PseudoRandomInt(seed, connection, 10, 1, 1),
                  1); // min above max: capped at max
    }
    EXPECT_EQ(PseudoRandomFloat(seed, 7, 2.0, 3.0, 0), 2.0); // no draw
    GameServerFloatParameter infinite(seed, 9013, kPrivateDim, 0.0f);
    infinite.EvaluateText(Qv::PureString("$RandomRange(-3e38,3e38,2)"), 5);
    EXPECT_TRUE(std::isfinite(infinite.Get()));
}

TEST(EvaluationTable, ValidateFloatZeroesWhatIsNotFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in, out;
    } cases[] = {{inf, 0.0f},    {-inf, 0.0f},  {FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}, {FLT_MIN / 4, FLT_MIN / 4},
                 {-0.0f, -0.0f}, {1.25f, 1.25f}};
    for (const auto& c : cases)
        EXPECT_EQ(FloatBits(ValidateFloat(c.in)), FloatBits(c.out)) << c.in;
    EXPECT_EQ(ValidateFloat(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// The log line of a malformed form names the parameter and never carries a
// long text whole, nor any text of a masked parameter.
TEST(EvaluationTable, MalformedFormLogLine)
{
    const std::string longText = "$RandomRange(1,10," + std::string(300, 'k') + ")";
    {
        zztest::LogCapture log(log_serverparameters);
        GameServerStrParameter p(Qv::PureString("LongForm"), 9020, kPrivateDim, Qv::String("kept"));
        p.EvaluateText(View(longText), 1);
        EXPECT_EQ(p.Get(), Qv::PureString("kept"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("'LongForm'"), std::string::npos) << log.lines[0];
        EXPECT_EQ(log.lines[0].find(std::string(250, 'k')), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(std::string(100, 'k')), std::string::npos) << log.lines[0];
    }
    {
        zztest::LogCapture log(log_serverparameters);
        GameServerStrParameter p(Qv::PureString("SecretForm"), 9021, kPrivateDim, Qv::String("kept"));
        p.SetMasked(true);
        p.EvaluateText(Qv::PureString("$RandomList(,token-123,)x"), 1);
        EXPECT_EQ(p.Get(), Qv::PureString("token-123"));
        p.EvaluateText(Qv::PureString("$WeightedRandomList(token-456:)"), 1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("<masked>"), std::string::npos) << log.lines[0];
        EXPECT_EQ(log.lines[0].find("token"), std::string::npos) << log.lines[0];
    }
}

} // namespace
} // namespace evaluationtest
