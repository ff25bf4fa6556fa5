/*
 * Gives a GUID field's widest form: its declared size, or kChars when that isn't positive.
 */
#include "store/kinds/guid_kind.h"

namespace table::guid_kind {

WidestForm widest(int size) {
    return {size > 0 ? size : kChars, {}};
}

}  // namespace table::guid_kind
