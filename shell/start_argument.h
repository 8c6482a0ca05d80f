#pragma once
// What the command line asks of the window: only the first argument counts. A folder becomes the
// search location of both file pages; exactly one argument ending in ".cvq" or ".cvqq" (the ending
// compared exactly, dot and letter case included) is a saved list to reopen on its page.

#include <QString>
#include <QStringList>

namespace corvid {

struct TStartArgument {
    enum class TKind { None, Location, FindList, DuplicateList };
    TKind Kind = TKind::None;
    QString Path;  // as given, made absolute
};

// `arguments` without the program's own name.
TStartArgument ClassifyStartArguments(const QStringList& arguments);

}  // namespace corvid
