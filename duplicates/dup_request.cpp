/*
 * Sets the page's initial attribute filter by looping over the known attribute properties, with
 * the directory bit treated apart.
 */
#include "duplicates/dup_request.h"

#include "platform/file_attributes.h"

namespace corvid {

void SetDupStartupAttributes(TAttributesCriteria& attributes) {
    for (const TAttributeProperty& property : AttributeProperties())
        attributes.SetStatus(property.Bit, property.Bit == kAttrDirectory ? fsUnset : fsAnySet);
}

}  // namespace corvid
