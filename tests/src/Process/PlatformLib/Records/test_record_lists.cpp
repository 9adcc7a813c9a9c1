// Lists of nested records in the scoreboard records: the count and the whole
// element records on the wire, counts the data cannot hold, element versions,
// re-reads, reset, the text forms, configuration and the hash.
#include <gtest/gtest.h>

#include <string>

#include "scoreboard_test_records.h"

using namespace recordtest;

namespace {

using ScoreList = Qv::DynamicArray<ScoreEntrySection>;
using ScoresProperty = ArrayProperty<ObjectProperty<ScoreEntrySection>>;

const ScoresProperty& scoresProperty()
{
    return static_cast<const ScoresProperty&>(*ScoreboardGetAllScoreResponseSection::GetDescStatic().m_Properties[0]);
}

ScoreboardGetAllScoreResponseSection holderWith(int count)
{
    ScoreboardGetAllScoreResponseSection holder;
    ScoreList scores;
    for (int i = 0; i < count; ++i)
        fill(scores.add(), i);
    holder.SetScores(scores);
    return holder;
}

} // namespace

TEST(RecordLists, TheListPropertiesOfTheScoreboardRecords)
{
    const PropertyBase& filters = *ScoreboardListRequestSection::GetDescStatic().m_Properties[9];
    const PropertyBase& results = *ScoreboardResultListSection::GetDescStatic().m_Properties[1];
    const PropertyBase& scores = scoresProperty();
    EXPECT_EQ(str(filters.GetName()), "PropertyFilters");
    EXPECT_EQ(filters.GetIndex(), 9);
    EXPECT_EQ(str(results.GetName()), "ScoreboardList");
    EXPECT_EQ(results.GetIndex(), 1);
    EXPECT_EQ(str(scores.GetName()), "Scores");
    for (const PropertyBase* p : {&filters, &results, &scores}) {
        EXPECT_EQ(str(p->GetSignature()), "Array");
        EXPECT_FALSE(p->IsBasicProperty());
        EXPECT_TRUE(p->IsSerializable(0));
        EXPECT_TRUE(p->IsSerializable(65535));
        EXPECT_TRUE(p->IsSerializable(-1));
        EXPECT_FALSE(p->IsEqual(p->GetDefaultValue(), Qv::PureString("Array")));
        Qv::DynamicArray<Qv::String> values;
        p->GetValueList(values);
        EXPECT_EQ(values.getCount(), 0);
    }

    // "Array" and "Object" whatever the list holds.
    const ScoreboardGetAllScoreResponseSection holder = holderWith(2);
    EXPECT_EQ(str(scores.ToString(&holder.GetScores())), "Array");
    EXPECT_EQ(str(scores.ToString(scores.GetDefaultValue())), "Array");
    const ObjectProperty<ScoreEntrySection>& element = scoresProperty().GetElementProperty();
    EXPECT_EQ(str(element.GetSignature()), "Object");
    EXPECT_EQ(str(element.ToString(&holder.GetScores()[0])), "Object");
    EXPECT_TRUE(element.IsValid(&holder.GetScores()[0]));
    EXPECT_TRUE(scores.IsValid(&holder.GetScores()));
    // The element property's default is a reset element.
    EXPECT_EQ(recordBytes(element.GetDefault()), recordBytes(ScoreEntrySection()));
}

TEST(RecordLists, AnEmptyListIsItsCount)
{
    const ScoreboardGetAllScoreResponseSection empty;
    EXPECT_EQ(written(scoresProperty(), empty.GetScores()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(scoresProperty().GetSize(empty.GetScores()), 4);

    ScoreboardGetAllScoreResponseSection holder = holderWith(2);
    EXPECT_TRUE(readBytes(holder, Bytes{0x01, 0, 0, 0, 0}));
    EXPECT_EQ(holder.GetScores().getCount(), 0);
}

TEST(RecordLists, ListsTheDataCannotHoldFailEmpty)
{
    const Bytes entry = recordBytes(holderWith(1).GetScores()[0]);
    ASSERT_EQ(entry.size(), 25u + 10u);
    struct Case {
        const char* what;
        Bytes bytes;
        // Elements left: a count the bytes can hold at the elements' least
        // size is read until an element fails, which stays in the list.
        int left;
    };
    const Case cases[] = {
        {"three bytes left for the count", {0x01, 0, 0, 0}, 0},
        {"a count of 1 with nothing after", {0x01, 0, 0, 0, 1}, 0},
        {"a count of 1 with a cut element", concat({{0x01, 0, 0, 0, 1}, Bytes(entry.begin(), entry.end() - 1)}), 1},
        {"a count of 2 with one element", concat({{0x01, 0, 0, 0, 2}, entry}), 0},
        {"FF FF FF FF with two elements", concat({{0x01, 0xFF, 0xFF, 0xFF, 0xFF}, entry, entry}), 0},
        {"7F FF FF FF with one element", concat({{0x01, 0x7F, 0xFF, 0xFF, 0xFF}, entry}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A holder that held elements before, and a fresh one that never
        // allocated: neither gets room for the count it was given.
        ScoreboardGetAllScoreResponseSection used = holderWith(3);
        const Qv::s32 capacity = used.GetScores().getCapacity();
        int position = 0;
        EXPECT_FALSE(readBytes(used, c.bytes, &position));
        EXPECT_EQ(used.GetScores().getCount(), c.left);
        EXPECT_EQ(used.GetScores().getCapacity(), capacity);
        EXPECT_LE(position, static_cast<int>(c.bytes.size()));
        ScoreboardGetAllScoreResponseSection fresh;
        EXPECT_FALSE(readBytes(fresh, c.bytes));
        EXPECT_EQ(fresh.GetScores().getCount(), c.left);
        EXPECT_EQ(fresh.GetScores().getCapacity(), c.left);
    }

    // The same for the list property alone, at the end of the data.
    ScoreList list;
    list.add();
    ReadBuffer three = readerOf(Bytes{0, 0, 0});
    EXPECT_FALSE(scoresProperty().Read(three, list));
    EXPECT_EQ(list.getCount(), 0);
}

TEST(RecordLists, ElementVersionBytes)
{
    const Bytes entry = recordBytes(ScoreEntrySection());
    for (unsigned char version : {0, 1, 2, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(version));
        Bytes element = entry;
        element[0] = version;
        ScoreboardGetAllScoreResponseSection holder;
        const bool ok = readBytes(holder, concat({{0x01, 0, 0, 0, 2}, entry, element}));
        EXPECT_EQ(ok, version <= 1);
        // A failing element stays in the list after those read before it.
        EXPECT_EQ(holder.GetScores().getCount(), 2);
    }
}

TEST(RecordLists, ReadingAgainReplacesTheListAndKeepsItsStorage)
{
    const ScoreboardGetAllScoreResponseSection source = holderWith(3);
    const Bytes bytes = recordBytes(source);
    ScoreboardGetAllScoreResponseSection holder;
    ASSERT_TRUE(readBytes(holder, bytes));
    const ScoreEntrySection* storage = &holder.GetScores()[0];
    ASSERT_TRUE(readBytes(holder, bytes));
    EXPECT_EQ(holder.GetScores().getCount(), 3);
    EXPECT_EQ(&holder.GetScores()[0], storage);
    EXPECT_EQ(recordBytes(holder), bytes);
    EXPECT_EQ(holder.GetScores()[2].GetRank(), 3u);
    ASSERT_TRUE(holder.GetScores()[0].GetData());
    EXPECT_EQ(holder.GetScores()[0].GetData()->GetLength(), 10);
    EXPECT_FALSE(holder.GetScores()[1].GetData());
}

TEST(RecordLists, FieldsAfterAListFollowItsLastElement)
{
    ScoreboardListRequestSection request;
    fill(request);
    const Bytes bytes = recordBytes(request);
    // Version byte, OwnerID to Filter, then the list's count.
    const size_t count = 1 + 8 + 4 + 8 + 8 + 4 + 1;
    EXPECT_EQ((Bytes(bytes.begin() + count, bytes.begin() + count + 4)), (Bytes{0, 0, 0, 2}));
    const size_t order = count + 4 + (5 + 4) + (5 + 7);
    EXPECT_EQ((Bytes(bytes.begin() + order, bytes.end())), (Bytes{0, 0, 0, 2, 5, 0xFA, 0, 40, 0xFF, 0xFF}));

    request.SetPropertyFilters(Qv::DynamicArray<ScoreboardFilterSection>());
    const Bytes empty = recordBytes(request);
    EXPECT_EQ((Bytes(empty.begin() + count, empty.end())), (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 5, 0xFA, 0, 40, 0xFF, 0xFF}));

    // A failing list leaves the fields after it as they were.
    ScoreboardListRequestSection back;
    Bytes cut = bytes;
    cut[count + 4] = 9; // the first filter's version byte
    EXPECT_FALSE(readBytes(back, cut));
    EXPECT_EQ(back.GetFilter(), 200);
    EXPECT_EQ(back.GetOrder().getCount(), 0);
    EXPECT_EQ(back.GetLimit(), 0);
}

TEST(RecordLists, ResetAndAssignment)
{
    ScoreboardGetAllScoreResponseSection holder = holderWith(3);
    EXPECT_GE(holder.GetScores().getCapacity(), 3);
    holder.Reset();
    EXPECT_EQ(holder.GetScores().getCount(), 0);
    EXPECT_EQ(holder.GetScores().getCapacity(), 0);

    // A list assigned to itself stays as it was.
    holder = holderWith(2);
    const Bytes before = recordBytes(holder);
    holder.SetScores(holder.GetScores());
    EXPECT_EQ(recordBytes(holder), before);

    // Copies of elements read from data keep that data's texts alive.
    ScoreboardResultListSection copy;
    {
        ScoreboardResultListSection source;
        fill(source);
        const Bytes bytes = recordBytes(source);
        ScoreboardResultListSection read;
        ASSERT_TRUE(readBytes(read, bytes));
        copy.SetScoreboardList(read.GetScoreboardList());
    }
    ASSERT_EQ(copy.GetScoreboardList().getCount(), 2);
    EXPECT_EQ(str(copy.GetScoreboardList()[0].GetScoreboardName()), "Weekly");
    EXPECT_EQ(str(copy.GetScoreboardList()[1].GetStrProperty()[1]), "long text");
}

TEST(RecordLists, ConfigurationText)
{
    const ScoreList empty;
    EXPECT_EQ(savedText(scoresProperty(), "Scores", empty), "Scores = [\n]\n");

    // Each element in a block of its own, which loads back.
    const ScoreboardGetAllScoreResponseSection holder = holderWith(2);
    const std::string text = savedText(scoresProperty(), "Scores", holder.GetScores());
    ParsedConfig parsed(text);
    ScoreList loaded;
    loaded.add();
    ASSERT_TRUE(scoresProperty().LoadFromConfig(parsed.First(), loaded)) << text;
    ASSERT_EQ(loaded.getCount(), 2);
    ScoreboardGetAllScoreResponseSection loadedHolder;
    loadedHolder.SetScores(loaded);
    EXPECT_EQ(recordBytes(loadedHolder), recordBytes(holder));

    // A missing node and a node without children give the empty list.
    loaded.add();
    EXPECT_TRUE(scoresProperty().LoadFromConfig(ConfigPosition(), loaded));
    EXPECT_EQ(loaded.getCount(), 0);
    ParsedConfig none("Scores = [\n]\n");
    loaded.add();
    EXPECT_TRUE(scoresProperty().LoadFromConfig(none.First(), loaded));
    EXPECT_EQ(loaded.getCount(), 0);

    // Elements named with another record's name, or with no record name,
    // fail the load; one named with the element's own loads.
    ParsedConfig named("Scores = [\n\tone:ScoreEntry = {\n\t\tRank = \"5\"\n\t}\n]\n");
    ASSERT_TRUE(scoresProperty().LoadFromConfig(named.First(), loaded));
    ASSERT_EQ(loaded.getCount(), 1);
    EXPECT_EQ(loaded[0].GetRank(), 5u);
    EXPECT_EQ(loaded[0].GetScoreGroup(), -2147483647 - 1);
    EXPECT_EQ(str(loaded[0].Section::GetName()), "one");
    ParsedConfig other("Scores = [\n\tone:ScoreboardFilter = {\n\t\tRank = \"5\"\n\t}\n]\n");
    EXPECT_FALSE(scoresProperty().LoadFromConfig(other.First(), loaded));
    ParsedConfig bare("Scores = [\n\tone = {\n\t\tRank = \"5\"\n\t}\n]\n");
    EXPECT_FALSE(scoresProperty().LoadFromConfig(bare.First(), loaded));
    ParsedConfig badField("Scores = [\n\t{\n\t\tRank = \"five\"\n\t}\n]\n");
    EXPECT_FALSE(scoresProperty().LoadFromConfig(badField.First(), loaded));

    // A holder saved with an empty list loads back empty.
    ConfigFile out;
    out.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    ScoreboardGetAllScoreResponseSection().SaveToConfig(out, Qv::PureString("all"));
    const std::string holderText(out.GetOutput()->GetData(), static_cast<size_t>(out.GetOutput()->GetLength()));
    ParsedConfig holderParsed(holderText);
    ScoreboardGetAllScoreResponseSection back = holderWith(2);
    ASSERT_TRUE(back.LoadFromConfig(holderParsed.First())) << holderText;
    EXPECT_EQ(back.GetScores().getCount(), 0);
}

TEST(RecordLists, TheCountNeverReachesTheHash)
{
    EXPECT_EQ(hashedBetweenMarkers(scoresProperty(), ScoreList()), hashedBetweenMarkers(Bytes{}));

    // A list of one element adds that element's fields and nothing else.
    const ScoreboardGetAllScoreResponseSection holder = holderWith(1);
    Hash listHash;
    scoresProperty().AddToHash(listHash, holder.GetScores());
    Hash elementHash;
    holder.GetScores()[0].AddToHash(elementHash);
    char a[Hash::kSize];
    char b[Hash::kSize];
    listHash.GetBytes(a);
    elementHash.GetBytes(b);
    EXPECT_EQ(Bytes(a, a + Hash::kSize), Bytes(b, b + Hash::kSize));
    // Whole records: an empty list adds nothing, so the holder hashes as
    // nothing at all.
    EXPECT_EQ(ScoreboardGetAllScoreResponseSection().CalcHash(), Section().CalcHash());
}
