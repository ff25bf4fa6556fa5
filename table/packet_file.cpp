// Replaced by the table-file work.
#include "packet_file.h"
