#pragma once
// The order of a language's texts: ICU collation for a locale, at the strength an index asks
// for, with a summary of a text's first letters that the engine can order by without ICU.
//
// A Collation is immutable once built and shared: every table of one locale and strength
// uses the same one, from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;

namespace table {

class Collation {
public:
    enum class Strength {
        caseSensitive,  // ICU's tertiary strength: "анна" and "Анна" differ
        caseBlind,      // secondary: case ignored, accents and Ё kept
    };

    // The collation of `locale` (an ICU locale id such as "ru_RU"; "" is the root collation)
    // at `strength`, built on first use and kept for the process. A locale ICU has no
    // collation for gets its nearest parent's, in the end the root's.
    static std::shared_ptr<const Collation> of(const std::string& locale, Strength strength);

    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;
    ~Collation();

    const std::string& locale() const { return locale_; }
    Strength strength() const { return strength_; }

    // <0, 0 or >0 as UTF-8 `a` sorts before, with or after `b` by the collation alone:
    // texts it holds equal give 0 even where their code points differ.
    int compare(std::string_view a, std::string_view b) const;

    // The summary of `text`: for each of its first `size` characters after the first `skip`
    // the rank of its base letter (its primary weight) among the letters the summary knows,
    // 1 to 255, then zeros. Texts in collation order have summaries in byte order (a text
    // before another never has a greater summary), so equal summaries say nothing and
    // different ones decide; and where the summaries of texts tie, those of their next
    // characters (a greater `skip`) order them likewise. Returns false when the text holds a
    // character the summary does not know (most scripts beyond Latin and Cyrillic, combining
    // marks, control characters, bytes that are not UTF-8): `out` is then unusable, and the
    // text must be compared by compare().
    bool summarise(std::string_view text, unsigned char* out, std::size_t size,
                   std::size_t skip = 0) const;

private:
    Collation(std::string locale, Strength strength);
    void buildRanks();
    // True when the summaries of sample texts never contradict compare().
    bool summariesAgreeWithCollation() const;

    std::string locale_;
    Strength strength_;
    UCollator* collator_ = nullptr;
    // The rank of each character below U+0800, 0 for one the summary does not know: such
    // characters are one or two bytes of UTF-8, so a text is summarised by table lookups.
    std::array<std::uint8_t, 0x800> rank_{};
};

// The ICU locale of a Windows locale id written in decimal, as the LCID parameter of a
// table file holds it ("1049" gives "ru_RU"); empty when `id` is not such a number, ICU
// maps it to no locale, or it stands for the user's default (0).
std::string localeOfWindowsId(std::string_view id);

// The desktop's collation locale as the C library finds it: the first of LC_ALL, LC_COLLATE
// and LANG that is set and not empty, without its code set and modifier ("ru_RU.UTF-8"
// gives "ru_RU"); empty (the root collation) when none is set, or for "C" and "POSIX".
std::string desktopCollationLocale();

}  // namespace table
