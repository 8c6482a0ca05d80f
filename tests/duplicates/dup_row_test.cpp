#include "duplicates/dup_row.h"
