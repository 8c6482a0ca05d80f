#pragma once

class QComboBox;

namespace corvid {

// A drop-down the user can also type into (a file name, a path): what is typed is not made an entry,
// and a long entry does not widen the panel it sits in.
QComboBox* MakeEditableCombo(const char* name);

}  // namespace corvid
