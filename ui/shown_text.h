#pragma once
// How the window shows a text that it did not write itself: a value, a field name, a
// message that quotes one. What the window shows of such a text is made safe and short;
// the text itself (the value stored, saved and searched) never changes.
//
// - Short: at most kShownLength UTF-16 code units of it, then "…". Qt lays out every
//   character of a text it is given, about half a second for each megabyte, though a cell
//   shows a few dozen. A cut falls between two characters, never inside a surrogate pair,
//   and before a character's combining marks rather than among them.
// - Safe: each bidirectional control (U+202A-U+202E LRE RLE PDF LRO RLO, U+2066-U+2069 LRI
//   RLI FSI PDI, U+200E LRM, U+200F RLM, U+061C ALM) is shown as its short name in angle
//   brackets, "⟨RLO⟩". A control is invisible and reorders the characters after it, so
//   "+7⟨RLO⟩123-45" would read "+754-321"; the bracketed name takes no effect and tells
//   which control the text holds. (Unicode's control pictures have no sign for these, and a
//   replacement character would not tell them apart nor from the sign for broken bytes.)

#include <QString>
#include <QStringView>
#include <string_view>

inline constexpr qsizetype kShownLength = 256;

// `text` as the window shows it: cut after kShownLength code units with "…", then with
// every bidirectional control shown as its bracketed name.
QString shownText(QStringView text);

// `text` with every bidirectional control shown as its bracketed name, and nothing cut: for
// a message, whose end says what to do.
QString withVisibleControls(QStringView text);

// The first bytes of a value's `bytes` that are enough for shownText: all of them when
// they are few; else a prefix that ends between two UTF-8 sequences (between two UTF-16
// code units of UTF-16LE bytes, `utf16`) and decodes to more than kShownLength code units.
std::string_view shownBytes(std::string_view bytes, bool utf16);
