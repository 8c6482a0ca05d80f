// The build's maker of the files an install puts beside the program, from the program's own tables
// and texts: the manual page, the shell completions, and the desktop entry and MIME package of a
// system package (the same ones the program writes per user when nothing is installed).
//
//   corvid_install_files FOLDER APPLICATION_ID VERSION DATE

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/manual_page.h"
#include "app/shell_completions.h"
#include "shell/desktop_integration.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (out) return true;
    std::cerr << "corvid_install_files: cannot write " << path << "\n";
    return false;
}

std::string Bytes(const QByteArray& bytes) {
    return bytes.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: corvid_install_files FOLDER APPLICATION_ID VERSION DATE\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::string id = argv[2];
    // The build names the installed files after its id, the program looks for them by its own.
    if (id != corvid::kApplicationId) {
        std::cerr << "corvid_install_files: the build's application id " << id << " is not the program's, "
                  << corvid::kApplicationId << "\n";
        return 1;
    }
    const corvid::TCommandLine line = corvid::DescribeCommandLine();
    // The installed program is started by its name, found on the PATH: the files stay right wherever
    // the install's prefix is chosen, at configure time or at install time.
    const QString program = QStringLiteral("corvid-seek");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"corvid-seek.1", corvid::ManualPage(line, {.Version = argv[3], .Date = argv[4]})},
        {"corvid-seek.bash", corvid::BashCompletion(line)},
        {"_corvid-seek", corvid::ZshCompletion(line)},
        {"corvid-seek.fish", corvid::FishCompletion(line)},
        {id + ".desktop", Bytes(corvid::ApplicationEntry(program, corvid::TEntryOwner::System))},
        {id + ".xml", Bytes(corvid::MimePackageXml(corvid::TEntryOwner::System))},
    };
    for (const auto& [name, bytes] : files)
        if (!WriteFile(folder + "/" + name, bytes)) return 1;
    return 0;
}
