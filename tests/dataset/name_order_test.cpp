// Name order as a reader of the table's language expects it: the collation of the file's
// LCID, else of the desktop's locale, else the root's; the index options; a record
// inserted or edited among a million names lands where the collation puts it.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "contact_table_fixture.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "packet/packet_xml.h"
#include "scoped_environment.h"
#include "text/collation.h"

namespace {

using file_testing::TempFolder;
using test_support::ScopedEnvironment;
using V = std::vector<std::string>;

class NameOrderTest : public testing_support::ContactTableTest {
protected:
    // Writes the contact rows with these names (a null one where absent), in this order, to a
    // file with the LCID given (none when absent) and iName's options, and opens it.
    void openFile(const std::vector<std::optional<std::string>>& names,
                  std::optional<std::string> lcid, unsigned options = table::ixPrimary) {
        std::vector<testing_support::ContactRow> rows;
        for (std::size_t i = 0; i < names.size(); ++i)
            rows.push_back({static_cast<std::int64_t>(i + 1), names[i], std::to_string(i + 1)});
        table::DataPacket packet = testing_support::contactPacket(rows);
        if (lcid)
            packet.params.otherParams = {{"LCID", *lcid}};
        packet.params.indexDefs = {{"iName", "Name", options}};
        table::writePacketFile(path, packet.ref());
        table.LoadFromFile(path);
    }

    // The names with their phone, which tells records of one name apart.
    V namesAndPhones() const {
        V result;
        for (int row = 0; row < table.viewRowCount(); ++row) {
            result.push_back(table.viewValue(row, 1).toString() + "/" +
                             table.viewValue(row, 2).toString());
        }
        return result;
    }

    TempFolder folder;
    std::string path = folder.path("names.xml");
};

// The names of the issue that read as disorder in code-point order: capitals before small
// letters, Ё after Я, Ä after Z.
const std::vector<std::optional<std::string>> kNames = {"Яна",  "анна", "Zoe", "Анна",  "alice",
                                                        "Ёлка", "ёж",   "Ель", "Ärger", "Борис"};

TEST_F(NameOrderTest, TheLanguageComesFromTheLcidElseTheDesktopElseTheRoot) {
    const V russian = {"анна", "Анна", "Борис", "ёж",    "Ёлка",
                       "Ель",  "Яна",  "alice", "Ärger", "Zoe"};
    const V root = {"alice", "Ärger", "Zoe", "анна", "Анна", "Борис", "ёж", "Ёлка", "Ель", "Яна"};
    const V swedish = {"alice", "Zoe", "Ärger", "анна", "Анна",
                       "Борис", "ёж",  "Ёлка",  "Ель",  "Яна"};
    using Setting = std::optional<std::string>;
    const struct Case {
        const char* what;
        Setting lcid;
        Setting all, collate, lang;  // the desktop's locale variables; unset when absent
        V names;
    } cases[] = {
        {"Russian from the LCID", "1049", "en_US.UTF-8", {}, {}, russian},
        {"Swedish from the LCID, Ä after Z", "1053", "ru_RU.UTF-8", {}, {}, swedish},
        {"Russian from LC_ALL", {}, "ru_RU.UTF-8", "sv_SE.UTF-8", "sv_SE.UTF-8", russian},
        {"Russian from LC_COLLATE", {}, {}, "ru_RU.UTF-8", "sv_SE.UTF-8", russian},
        {"Russian from LANG", {}, {}, {}, "ru_RU.UTF-8", russian},
        {"the root without any", {}, {}, {}, {}, root},
        {"the root for the C locale", {}, "C.UTF-8", "ru_RU.UTF-8", {}, root},
        {"a malformed LCID: the desktop's", "ru", "ru_RU.UTF-8", {}, {}, russian},
        {"an LCID of no locale: the desktop's", "99999", "sv_SE.UTF-8", {}, {}, swedish},
    };
    for (const Case& c : cases) {
        ScopedEnvironment desktop({{"LC_ALL", c.all}, {"LC_COLLATE", c.collate}, {"LANG", c.lang}});
        openFile(kNames, c.lcid);
        EXPECT_EQ(names(), c.names) << c.what;
        // Saved, the file keeps its LCID as it was, or has none; and opens in the same order.
        table.SaveToFile(path);
        table::DataPacket saved = *table::readPacketFile(path);
        std::optional<std::string_view> lcid = table::windowsLocaleId(saved.params);
        EXPECT_EQ(lcid ? std::optional<std::string>(*lcid) : std::nullopt, c.lcid) << c.what;
        table.LoadFromFile(path);
        EXPECT_EQ(names(), c.names) << c.what << ", saved";
    }
}

// Descending reverses the order, case-blind ignores case alone; names either holds equal keep
// the order in which they came, and a null name comes first (last, descending).
TEST_F(NameOrderTest, TheIndexOptionsReverseTheOrderOrIgnoreCase) {
    const std::vector<std::optional<std::string>> names = {"Ёлка", "анна", "Анна", std::nullopt,
                                                           "ёж",   "анна", "Ель",  "АННА"};
    const struct Case {
        unsigned options;
        V order;
    } cases[] = {
        {table::ixPrimary,
         {"/4", "анна/2", "анна/6", "Анна/3", "АННА/8", "ёж/5", "Ёлка/1", "Ель/7"}},
        {table::ixDescending,
         {"Ель/7", "Ёлка/1", "ёж/5", "АННА/8", "Анна/3", "анна/2", "анна/6", "/4"}},
        {table::ixCaseInsensitive,
         {"/4", "анна/2", "Анна/3", "анна/6", "АННА/8", "ёж/5", "Ёлка/1", "Ель/7"}},
        {table::ixDescending | table::ixCaseInsensitive,
         {"Ель/7", "Ёлка/1", "ёж/5", "анна/2", "Анна/3", "анна/6", "АННА/8", "/4"}},
    };
    for (const Case& c : cases) {
        openFile(names, "1049", c.options);
        EXPECT_EQ(namesAndPhones(), c.order) << c.options;
    }
}

// Random names of Latin and Cyrillic letters in mixed case, some sharing long beginnings,
// some with letters no summary knows.
std::string randomName(std::mt19937& random) {
    static const V pieces = {
        "Анна",      "анна", "Ёлкин", "ёлкин",     "Елкин", "Kuznetsova",
        "kuznetsov", " ",    "-",     "Ärger",     "Zoë",   "Константин Кузнецов",
        "O'Hara",    "José", "Jose",  "e\xcc\x81", "Йосиф", "Иосиф"};
    std::string name;
    for (std::size_t n = 1 + random() % 3; n > 0; --n)
        name += pieces[random() % pieces.size()];
    return name;
}

// The current record of `table` stands where the collation puts its name: after every name
// before it, and before every name after it, or (`afterEqual`, for one just posted) before
// every name equal to it as well.
void expectInItsPlace(const table::TClientDataSet& table, const table::Collation& collation,
                      bool afterEqual) {
    auto order = [&](const std::string& a, const std::string& b) {
        int c = collation.compare(a, b);
        return c != 0 ? c : a.compare(b);
    };
    const int row = table.RecNo();
    const std::string name = table.viewValue(row, 1).toString();
    if (row > 0) {
        EXPECT_LE(order(table.viewValue(row - 1, 1).toString(), name), 0) << name;
    }
    if (row + 1 < table.viewRowCount()) {
        EXPECT_GE(order(table.viewValue(row + 1, 1).toString(), name), afterEqual ? 1 : 0) << name;
    }
}

TEST_F(NameOrderTest, InsertAndEditPutARecordWhereTheCollationDoesAmongAMillionNames) {
    constexpr int kRecords = 1'000'000;
    auto collation = table::Collation::of("ru_RU", table::Collation::Strength::caseSensitive);
    for (bool withUnsummarised : {false, true}) {
        std::mt19937 random(withUnsummarised ? 2 : 1);
        std::vector<testing_support::ContactRow> rows;
        for (int i = 0; i < kRecords; ++i) {
            std::string name = randomName(random);
            if (!withUnsummarised && name.find("\xcc\x81") != std::string::npos)
                name = "Anna";
            rows.push_back({i + 1, name, "1"});
        }
        table::DataPacket packet = testing_support::contactPacket(rows);
        packet.params.otherParams = {{"LCID", "1049"}};
        table.SetData(std::move(packet));
        table.Open();
        ASSERT_EQ(table.RecordCount(), kRecords);
        for (int i = 1; i < kRecords; i += kRecords / 1000) {
            table.MoveTo(i);
            expectInItsPlace(table, *collation, false);
        }
        for (int i = 0; i < 200; ++i) {
            insert(randomName(random), "inserted");
            expectInItsPlace(table, *collation, true);
            table.MoveTo(static_cast<int>(random() % kRecords));
            const std::string before = currentName(), after = randomName(random);
            table.Edit();
            table.Fields[1].SetValue(after);
            table.Post();
            // A record whose name stays keeps its place, which may be before its equals.
            expectInItsPlace(table, *collation, after != before);
        }
        table.Close();
    }
}

}  // namespace
