/*
 * Builds a table of environment variables from registry values and uses it to replace %NAME%
 * references. The constructor fills the table in stages, and each value is expanded against what
 * is already there before it is stored, so the order of the stages decides which references
 * resolve. A later stage overwrites a variable of the same folded name. Once filled, the table is
 * only read by expansion.
 */
#include "registry/environment.h"

#include "platform/case_fold.h"

namespace corvid {
namespace {

// A string value of a key (expandable or not), or empty.
std::string StringValue(const TRegistry& registry, std::string_view key, std::string_view name) {
    const TKeyRef ref = registry.OpenKey(key);
    if (!ref) return {};
    TRegValues values;
    ref.File->ReadValues(ref.Id, values);
    for (const TRegValue& v : values)
        if ((v.Type == kRegSz || v.Type == kRegExpandSz) && EqualCaseFolded(v.Name, name))
            return std::string(v.Data);
    return {};
}

}  // namespace

TRegEnvironment::TRegEnvironment(const TRegistry& registry) {
    const std::string nt = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion";
    const std::string windows = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";
    const std::string profiles = nt + "\\ProfileList";

    // Set first, so that the folder values read below can refer to it.
    Set("SystemDrive", "C:");
    std::string root = StringValue(registry, nt, "SystemRoot");
    // Without a usable SystemRoot the default folder stands in, since windir on the next line and
    // many stored paths depend on it.
    Set("SystemRoot", root.empty() ? "C:\\windows" : root);
    Set("windir", Expand("%SystemRoot%"));
    struct TFolder {
        const char* Variable;
        const std::string& Key;
        const char* Value;
    };
    const TFolder folders[] = {
        {"ProgramFiles", windows, "ProgramFilesDir"},
        {"ProgramW6432", windows, "ProgramFilesDir"},
        {"ProgramFiles(x86)", windows, "ProgramFilesDir (x86)"},
        {"CommonProgramFiles", windows, "CommonFilesDir"},
        {"CommonProgramW6432", windows, "CommonFilesDir"},
        {"CommonProgramFiles(x86)", windows, "CommonFilesDir (x86)"},
        {"ProgramData", profiles, "ProgramData"},
        {"ALLUSERSPROFILE", profiles, "ProgramData"},
        {"PUBLIC", profiles, "Public"},
    };
    for (const TFolder& f : folders) {
        const std::string value = StringValue(registry, f.Key, f.Value);
        // A folder the registry does not give stays unset, so references to it are kept as written
        // rather than replaced by nothing.
        if (!value.empty()) Set(f.Variable, Expand(value));
    }
    const std::string profile =
        StringValue(registry, profiles + "\\" + registry.UserSid(), "ProfileImagePath");
    if (!profile.empty()) {
        Set("USERPROFILE", Expand(profile));
        Set("USERNAME", profile.substr(profile.rfind('\\') + 1));
    }

    // The machine's key comes before the user's: a user value "%TOOLS%;D:\bin" picks up the
    // machine's TOOLS, and a user variable of the same name replaces the machine's. Within a key,
    // a reference to a variable that comes later in the list stays unexpanded.
    for (const char* key :
         {"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Environment",
          "HKEY_CURRENT_USER\\Environment"}) {
        const TKeyRef ref = registry.OpenKey(key);
        if (!ref) continue;
        TRegValues values;
        ref.File->ReadValues(ref.Id, values);
        for (const TRegValue& v : values)
            if (v.Type == kRegSz || v.Type == kRegExpandSz) Set(v.Name, Expand(v.Data));
    }
}

void TRegEnvironment::Set(std::string_view name, std::string value) {
    m_values[CaseFold(name)] = std::move(value);
}

std::string TRegEnvironment::Expand(std::string_view text) const {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('%', open + 1);
        // An unpaired percent sign ends the search; i still marks the first uncopied character, so
        // the append after the loop keeps the remainder unchanged.
        if (close == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        // The inserted value is not scanned again, so a variable that mentions itself can't cause
        // endless expansion.
        const auto it = m_values.find(CaseFold(text.substr(open + 1, close - open - 1)));
        if (it != m_values.end())
            out += it->second;
        else
            out.append(text.substr(open, close - open + 1));  // no such variable: kept whole
        // The closing sign is used up even for an unknown name: in "%none%windir%" only one sign
        // is left after "%none%", so windir is not expanded.
        i = close + 1;
    }
    out.append(text.substr(i));
    return out;
}

}  // namespace corvid
