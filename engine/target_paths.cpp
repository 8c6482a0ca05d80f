#include "engine/target_paths.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "engine/text_utils.h"

namespace corvid {
namespace {

// A level number; nothing when the text is not a valid integer in range.
bool ParseLevel(std::string_view text, std::uint16_t& value) {
    text = TrimControl(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint16_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

std::string FullFolderPath(std::string_view text) {
    namespace fs = std::filesystem;
    fs::path p{std::string(text)};
    if (p.is_relative()) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        if (!ec) p = cwd / p;
    }
    std::string s = p.lexically_normal().string();
    // "//" and "///" stay as they are in a lexical normal form (a root name on some systems); on
    // Linux they are the root, and a second "/" would show in every path found below it.
    const std::size_t slashes = s.find_first_not_of('/');
    if (slashes > 1) s.erase(0, (slashes == std::string::npos ? s.size() : slashes) - 1);
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

void AddFolder(TTargetPaths& targets, const TFolderEntry& entry, const std::vector<std::string>& masks) {
    // Paths on Linux are told apart by case, so the same folder means the same bytes.
    TTargetPath* target = nullptr;
    for (TTargetPath& t : targets)
        if (t.Folder == entry.Folder) target = &t;
    if (!target) {
        targets.push_back(TTargetPath{entry.Folder, {}, true, 0, 0});
        target = &targets.back();
    }
    target->Subfolders = entry.Subfolders;
    target->MinLevel = entry.MinLevel;
    target->MaxLevel = entry.MaxLevel;
    target->Masks.insert(target->Masks.end(), masks.begin(), masks.end());
}

}  // namespace

TFolderEntry ParseFolderEntry(std::string_view entry, bool subfolders, std::uint16_t minLevel,
                              std::uint16_t maxLevel) {
    TFolderEntry e{{}, subfolders, minLevel, maxLevel};
    std::string_view rest = entry;
    if (std::size_t gt = entry.find('>'); gt != std::string_view::npos) {
        e.Subfolders = true;
        std::string_view prefix = TrimControl(entry.substr(0, gt));
        rest = entry.substr(gt + 1);
        if (!prefix.empty()) {
            if (std::size_t dash = prefix.find('-'); dash != std::string_view::npos) {
                ParseLevel(prefix.substr(0, dash), e.MinLevel);
                ParseLevel(prefix.substr(dash + 1), e.MaxLevel);
            } else {
                ParseLevel(prefix, e.MaxLevel);
                e.MinLevel = 0;
            }
        }
    } else if (std::size_t lt = entry.find('<'); lt != std::string_view::npos) {
        e.Subfolders = false;
        rest = entry.substr(lt + 1);
    }
    e.Folder = FullFolderPath(TrimControl(rest));
    return e;
}

TTargetPaths BuildTargetPaths(std::string_view fileName, std::string_view location,
                              const std::vector<std::string>& paths, bool subfolders, std::uint16_t minLevel,
                              std::uint16_t maxLevel) {
    std::vector<std::string> masks = SplitList(fileName, ';');
    if (masks.empty()) masks.emplace_back("*.*");

    TTargetPaths targets;
    for (const std::string& piece : SplitList(location, ';', TCaseRule::Exact))
        AddFolder(targets, ParseFolderEntry(piece, subfolders, minLevel, maxLevel), masks);

    for (const std::string& line : paths) {
        std::string_view text = TrimControl(line);
        if (text.empty()) continue;
        // "folder/name": the name part is the only mask ("*.*" when the line ends in "/").
        std::size_t slash = text.rfind('/');
        std::string_view folder =
            slash == std::string_view::npos ? std::string_view{} : text.substr(0, slash + 1);
        std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
        std::vector<std::string> one{name.empty() ? std::string("*.*") : std::string(name)};
        AddFolder(targets, ParseFolderEntry(folder, subfolders, minLevel, maxLevel), one);
    }
    return targets;
}

}  // namespace corvid
