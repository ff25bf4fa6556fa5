#pragma once
// Contact tables of a given size for the benchmarks, shaped like real ones: names drawn at
// random from first names and surnames, Latin and Cyrillic mixed, 3 to 20 characters, so a
// new record lands anywhere in the order and neighbours are not neighbours in memory;
// phones all of one length with a few shared operator prefixes. Rows come in the order
// records were added (random in Name order), as files of other programs have them.

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/client_dataset.h"
#include "records_in_order.h"
#include "schema/contact_table.h"
#include "store/value_order.h"
#include "text/collation.h"
#include "text/utf8.h"

namespace bench_support {

// Draws names and phones; one seed gives one sequence.
class ContactGenerator {
public:
    explicit ContactGenerator(std::uint64_t seed = 42) : random_(seed) {}

    // "First Last", cut to 20 characters; at least 3.
    std::string name() {
        bool cyrillic = random_() % 2 == 0;
        const auto& first = cyrillic ? kCyrillicFirst : kLatinFirst;
        const auto& last = cyrillic ? kCyrillicLast : kLatinLast;
        std::string text(first[random_() % first.size()]);
        // One name in eight is a first name alone.
        if (random_() % 8 != 0) {
            text += ' ';
            text += last[random_() % last.size()];
        }
        return std::string(table::utf8Prefix(text, 20));
    }

    // "+7 9NN NNN-NN-NN": 16 characters, the operator codes shared by many.
    std::string phone() {
        static constexpr std::array<std::string_view, 6> kOperators = {"900", "903", "916",
                                                                       "925", "926", "985"};
        std::string text = "+7 ";
        text += kOperators[random_() % kOperators.size()];
        text += ' ';
        auto digits = [&](int n) {
            for (int i = 0; i < n; ++i)
                text += static_cast<char>('0' + random_() % 10);
        };
        digits(3);
        text += '-';
        digits(2);
        text += '-';
        digits(2);
        return text;
    }

    std::mt19937_64& random() { return random_; }

private:
    static constexpr std::array<std::string_view, 24> kLatinFirst = {
        "Al",    "Anna",  "Ben",    "Chloe",     "Daniel", "Emma",   "Frank",    "Grace",
        "Henry", "Isla",  "Jack",   "Katherine", "Liam",   "Mia",    "Noah",     "Olivia",
        "Peter", "Quinn", "Robert", "Sophia",    "Thomas", "Ursula", "Victoria", "William"};
    static constexpr std::array<std::string_view, 20> kLatinLast = {
        "Smith",    "Johnson",  "Williams", "Brown",   "Jones",
        "Garcia",   "Miller",   "Davis",    "Lopez",   "Wilson",
        "Anderson", "Taylor",   "Moore",    "Jackson", "Martin",
        "Lee",      "Thompson", "White",    "Harris",  "Clarkson-Montgomery"};
    static constexpr std::array<std::string_view, 24> kCyrillicFirst = {
        "Ян",    "Анна",   "Борис", "Вера",     "Глеб",       "Дарья",  "Егор",   "Елена",
        "Жанна", "Зоя",    "Иван",  "Ирина",    "Константин", "Лариса", "Максим", "Наталья",
        "Олег",  "Полина", "Роман", "Светлана", "Тимофей",    "Ульяна", "Фёдор",  "Юлия"};
    static constexpr std::array<std::string_view, 20> kCyrillicLast = {
        "Иванов",    "Смирнова", "Кузнецов", "Попова",  "Васильев", "Петрова",  "Соколов",
        "Михайлова", "Новиков",  "Фёдорова", "Морозов", "Волкова",  "Алексеев", "Лебедева",
        "Семёнов",   "Егорова",  "Павлов",   "Козлова", "Степанов", "Ёлкин"};

    std::mt19937_64 random_;
};

// Sorts `order`, slots of a contact store, by Name as the table orders a packet without an
// LCID: by the desktop's collation.
inline void sortByName(const table::RecordStore& rows, std::vector<table::Slot>& order) {
    auto collation = table::Collation::of(table::desktopCollationLocale(),
                                          table::Collation::Strength::caseSensitive);
    const table::KeyOrder byName{false, collation.get()};
    std::stable_sort(order.begin(), order.end(), [&](table::Slot a, table::Slot b) {
        return table::compareSlots(rows, a, b, 1, byName) < 0;
    });
}

// A contact packet of `records` records, IDs 1 to `records`, rows in the order they were
// added; with `nameOrder` the same rows sorted by Name, as this program saves them.
// The contact rows of `records` records, IDs 1 to `records`, in the order they were added:
// each record's name from `nextName()`, then its phone from `phones`. Returns their slots in
// that order; the packet's order is left to the caller.
template <class NextName>
std::vector<table::Slot> addContactsAsEntered(table::DataPacket& packet, long records,
                                              ContactGenerator& phones, NextName&& nextName) {
    packet.fields = schema::contactFieldDefs();
    packet.rows = table::RecordStore(3);
    packet.rows.reserve(static_cast<std::size_t>(records), static_cast<std::size_t>(records) * 40);
    std::vector<table::Slot> order;
    order.reserve(static_cast<std::size_t>(records));
    for (long i = 0; i < records; ++i) {
        table::Slot slot = packet.rows.add();
        packet.rows.setInteger(slot, 0, i + 1);
        packet.rows.setString(slot, 1, nextName());
        packet.rows.setString(slot, 2, phones.phone());
        order.push_back(slot);
    }
    return order;
}

inline table::DataPacket contactPacket(long records, bool nameOrder = false) {
    ContactGenerator generator;
    table::DataPacket packet;
    std::vector<table::Slot> order =
        addContactsAsEntered(packet, records, generator, [&] { return generator.name(); });
    if (nameOrder) {
        sortByName(packet.rows, order);
        packet.rows = testing_support::copyInOrder(packet.rows, order);
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<table::Slot>(i);
    }
    packet.order.assign(order);
    return packet;
}

// Sets the table up as the window does and opens `records` records.
inline void openContacts(table::TClientDataSet& table, long records) {
    schema::setUpContactTable(table);
    table.SetData(contactPacket(records, true));
    table.Open();
}

}  // namespace bench_support
