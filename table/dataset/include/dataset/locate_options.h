#pragma once
// The options of TClientDataSet::Locate, flags to combine with |.

namespace table {

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };

}  // namespace table
