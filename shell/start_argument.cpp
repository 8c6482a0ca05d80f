#include "shell/start_argument.h"

#include <QFileInfo>

#include "shell/desktop_integration.h"

namespace corvid {

TStartArgument ClassifyStartArguments(const QStringList& arguments) {
    TStartArgument start;
    if (arguments.isEmpty() || arguments.first().isEmpty()) return start;
    // A file manager hands a folder's background over as its URI.
    const QString first = LocalPathOfArgument(arguments.first());
    start.Path = QFileInfo(first).absoluteFilePath();
    // A saved list is reopened only when it is the one argument; with more, the first is a location.
    if (arguments.size() == 1 && first.endsWith(QLatin1String(".cvqq")))
        start.Kind = TStartArgument::TKind::DuplicateList;
    else if (arguments.size() == 1 && first.endsWith(QLatin1String(".cvq")))
        start.Kind = TStartArgument::TKind::FindList;
    else
        start.Kind = TStartArgument::TKind::Location;
    return start;
}

}  // namespace corvid
