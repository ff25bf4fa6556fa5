#pragma once
// Names as distinct as a real contact list's: "Surname I.O." with surnames built from
// syllables, Russian and Latin, some typed in small letters or in capitals. Some 380 million
// names can be drawn, so that even 10M records are nearly all distinct (1M: 999 in 1000),
// where ContactGenerator's names repeat after a few thousand. A benchmark of the open out of
// Name order on repeating names alone measures mostly a hash probe per row; these make it
// summarise and sort as many keys as a real list has.

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "text/utf8.h"

namespace bench_support {

// Capitals of the ASCII letters and of а to я, the letters the generated names hold.
inline std::string capitals(const std::string& name) {
    std::string upper;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (byte >= 'a' && byte <= 'z') {
            upper += static_cast<char>(byte - 32);
        } else if (byte == 0xD0 && next >= 0xB0 && next <= 0xBF) {
            upper += {static_cast<char>(0xD0), static_cast<char>(next - 0x20)};
            ++i;
        } else if (byte == 0xD1 && next >= 0x80 && next <= 0x8F) {
            upper += {static_cast<char>(0xD0), static_cast<char>(next + 0x20)};
            ++i;
        } else {
            upper += static_cast<char>(byte);
        }
    }
    return upper;
}

// `name` as names typed by hand come: one in eight in small letters, one in sixteen in
// capitals.
inline std::string typedByHand(std::string name, std::mt19937_64& random) {
    const std::uint64_t draw = random() % 16;
    if (draw < 2)
        return table::foldCase(name);
    if (draw == 2)
        return capitals(name);
    return name;
}

// Draws distinct-looking names; one seed gives one sequence.
class DistinctNameGenerator {
public:
    explicit DistinctNameGenerator(std::uint64_t seed = 29) : random_(seed) {}

    // "Surname I.O.", at most 20 characters, typed by hand (typedByHand).
    std::string name() {
        std::string text = random_() % 2 == 0 ? cyrillicName() : latinName();
        return typedByHand(std::move(text), random_);
    }

    std::mt19937_64& random() { return random_; }

private:
    template <std::size_t N>
    std::string_view pick(const std::array<std::string_view, N>& from) {
        return from[random_() % N];
    }

    std::string cyrillicName() {
        std::string text(pick(kCyrillicFirstConsonants));
        text += pick(kCyrillicVowels);
        text += pick(kCyrillicConsonants);
        text += pick(kCyrillicMiddles);
        const bool female = random_() % 2 == 0;
        text += female ? pick(kCyrillicFemaleEndings) : pick(kCyrillicMaleEndings);
        return withInitials(std::move(text), kCyrillicInitials);
    }

    std::string latinName() {
        std::string text(pick(kLatinFirstConsonants));
        text += pick(kLatinVowels);
        text += pick(kLatinConsonants);
        text += pick(kLatinMiddles);
        text += pick(kLatinEndings);
        return withInitials(std::move(text), kLatinInitials);
    }

    // "Surname I.O." of `surname`, cut to the 20 characters a Name holds.
    template <std::size_t N>
    std::string withInitials(std::string surname, const std::array<std::string_view, N>& initials) {
        surname += ' ';
        surname += pick(initials);
        surname += '.';
        surname += pick(initials);
        surname += '.';
        return std::string(table::utf8Prefix(surname, 20));
    }

    static constexpr std::array<std::string_view, 20> kCyrillicFirstConsonants = {
        "Б", "В", "Г", "Д", "Ж", "З", "К", "Л", "М", "Н",
        "П", "Р", "С", "Т", "Ф", "Х", "Ч", "Ш", "Щ", "Ц"};
    static constexpr std::array<std::string_view, 8> kCyrillicVowels = {"а", "е", "и", "о",
                                                                        "у", "ы", "я", "ё"};
    static constexpr std::array<std::string_view, 16> kCyrillicConsonants = {
        "б", "в", "г", "д", "ж", "з", "к", "л", "м", "н", "п", "р", "с", "т", "х", "ш"};
    static constexpr std::array<std::string_view, 8> kCyrillicMiddles = {"",   "ан", "ел", "ор",
                                                                         "ын", "ич", "ен", "уш"};
    static constexpr std::array<std::string_view, 8> kCyrillicMaleEndings = {
        "ов", "ев", "ин", "ский", "енко", "ук", "ян", "ых"};
    static constexpr std::array<std::string_view, 8> kCyrillicFemaleEndings = {
        "ова", "ева", "ина", "ская", "енко", "ук", "ян", "ых"};
    static constexpr std::array<std::string_view, 28> kCyrillicInitials = {
        "А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "К", "Л", "М", "Н", "О",
        "П", "Р", "С", "Т", "У", "Ф", "Х", "Ц", "Ч", "Ш", "Э", "Ю", "Я", "Ё"};

    static constexpr std::array<std::string_view, 20> kLatinFirstConsonants = {
        "B", "C", "D", "F", "G", "H", "J", "K",  "L",  "M",
        "N", "P", "R", "S", "T", "V", "W", "Br", "St", "Th"};
    static constexpr std::array<std::string_view, 8> kLatinVowels = {"a", "e", "i",  "o",
                                                                     "u", "y", "ea", "ou"};
    static constexpr std::array<std::string_view, 16> kLatinConsonants = {
        "b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s", "t", "v", "w", "ck", "rr"};
    static constexpr std::array<std::string_view, 8> kLatinMiddles = {"",   "an",  "el", "or",
                                                                      "in", "ing", "er", "ow"};
    static constexpr std::array<std::string_view, 16> kLatinEndings = {
        "son", "er",  "ton", "ley", "man", "s",  "ford", "wood",
        "by",  "ham", "ins", "ell", "ett", "et", "e",    "o"};
    static constexpr std::array<std::string_view, 24> kLatinInitials = {
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
        "M", "N", "O", "P", "R", "S", "T", "U", "V", "W", "Y", "Z"};

    std::mt19937_64 random_;
};

}  // namespace bench_support
