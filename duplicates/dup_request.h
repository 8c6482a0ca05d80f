#pragma once
// The duplicate page's request defaults that do not need a widget.

#include "engine/search_criteria.h"

namespace corvid {

// The attributes of the page at start-up: Directory must be clear (no folders), and an entry must
// carry at least one of the other fourteen attributes, which every file does (if only Normal): so
// every file, hidden ones included, and hidden folders are entered.
void SetDupStartupAttributes(TAttributesCriteria& attributes);

}  // namespace corvid
