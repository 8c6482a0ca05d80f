// `corvid-seek reg` against Wine itself, without Wine: tests/fixtures/wine_prefix holds the files a
// Wine 8.0 server wrote after `wine reg import` of hostile keys (quotes, brackets, tabs, emoji, long
// names, 100 kB of data, 200 levels, keys named "#"), and what `wine reg export` wrote for them in all
// five hives (make_reference.sh made them once). The export of the same keys must be the same bytes,
// and the JSON records must name the same keys and hold the same values.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/utf8.h"
#include "tests/cli/reg_run.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

const std::string kFixture = std::string(CORVID_FIXTURES) + "/wine_prefix";

using Result = test::TRegRun;

Result RunReg(const Strings& args) {
    return test::RunRegAt(kFixture, args);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What a .reg export holds: each key's values as (type, the bytes the registry holds).
struct TExportedValue {
    std::uint32_t Type;
    std::string Bytes;
    bool operator==(const TExportedValue&) const = default;
};
using TExport = std::map<std::string, std::map<std::string, TExportedValue>>;  // key -> name -> value

std::string Utf16Bytes(std::string_view utf8) {
    std::string bytes;
    for (char16_t u : Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// A quoted text of an export ("a \"b\" c\\d"): its content, and where it ends.
std::string Unquoted(std::string_view line, std::size_t& at) {
    std::string text;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
            const char e = line[++at];
            text += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            text += line[at];
        }
    }
    ++at;
    return text;
}

// Reads a "Windows Registry Editor Version 5.00" file as Wine writes it (UTF-16LE, CR LF).
TExport ParseExport(const std::string& utf16) {
    EXPECT_EQ(utf16.substr(0, 2), "\xFF\xFE");
    std::u16string units;
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                       static_cast<unsigned char>(utf16[i + 1]) << 8);
    std::istringstream text(Utf16ToUtf8(units));
    TExport exported;
    std::string line, key, pending;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!pending.empty()) {
            line = pending + line.substr(line.find_first_not_of(' '));
            pending.clear();
        }
        if (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        if (line.empty() || line.starts_with("Windows Registry Editor")) continue;
        if (line[0] == '[') {
            key = line.substr(1, line.size() - 2);
            exported[key];
            continue;
        }
        std::size_t at = 0;
        const std::string name = line[0] == '@' ? (at = 1, std::string()) : Unquoted(line, at);
        const std::string data = line.substr(at + 1);
        TExportedValue value{};
        if (data.starts_with("\"")) {
            std::size_t q = 0;
            value = {1, Utf16Bytes(Unquoted(data, q)) + std::string(2, '\0')};
        } else if (data.starts_with("dword:")) {
            const auto n = static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
            value.Type = 4;
            for (int i = 0; i < 4; ++i) value.Bytes += static_cast<char>(n >> (8 * i) & 0xFF);
        } else {
            const std::size_t colon = data.find(':');
            value.Type = data.starts_with("hex(")
                             ? static_cast<std::uint32_t>(std::stoul(data.substr(4), nullptr, 16))
                             : 3u;
            std::istringstream hex(data.substr(colon + 1));
            std::string byte;
            while (std::getline(hex, byte, ','))
                if (!byte.empty()) value.Bytes += static_cast<char>(std::stoul(byte, nullptr, 16));
        }
        exported[key][name] = value;
    }
    return exported;
}

struct TReference {
    const char* Export;  // export/NAME.reg
    const char* Hive;
    const char* Text;  // the key search that finds the exported keys
};
const TReference kReferences[] = {
    {.Export = "hklm", .Hive = "HKLM", .Text = "HKEY_LOCAL_MACHINE\\Software\\CorvidT"},
    {.Export = "hkcu", .Hive = "HKCU", .Text = "HKEY_CURRENT_USER\\Software\\CorvidU"},
    {.Export = "hkcr_ext", .Hive = "HKCR", .Text = "HKEY_CLASSES_ROOT\\CorvidC.ext"},
    {.Export = "hkcr_file", .Hive = "HKCR", .Text = "HKEY_CLASSES_ROOT\\CorvidC.File"},
    {.Export = "hku_default", .Hive = "HKU", .Text = "HKEY_USERS\\.Default\\Software\\CorvidD"},
    {.Export = "hku_user", .Hive = "HKU", .Text = "HKEY_USERS\\S-1-5-21-0-0-0-1000\\Software\\CorvidU"},
    {.Export = "hkcc", .Hive = "HKCC", .Text = "HKEY_CURRENT_CONFIG\\Software\\CorvidCC"},
};
// (export/deviceclasses.reg is not among them: the server adds volatile keys below DeviceClasses while it
// runs, which its files never hold. Its keys serve the bookmarks' tests.)

TEST(RegWineReference, TheExportIsWhatWineExports) {
    test::TempTree tree;
    for (const TReference& r : kReferences) {
        SCOPED_TRACE(r.Export);
        const std::string path = tree.Path(std::string(r.Export) + ".reg");
        const Result result = RunReg({"--hive", r.Hive, "--export", path, r.Text});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string wine = ReadFile(kFixture + "/export/" + r.Export + ".reg");
        const std::string ours = ReadFile(path);
        EXPECT_EQ(ours.size(), wine.size());
        EXPECT_TRUE(ours == wine) << "the first difference at byte "
                                  << std::mismatch(ours.begin(), ours.end(), wine.begin(), wine.end()).first -
                                         ours.begin();
        EXPECT_EQ(ParseExport(ours), ParseExport(wine));
    }
}

QJsonObject Record(const std::string& line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    return doc.object();
}

std::vector<QJsonObject> Records(const Result& r) {
    std::vector<QJsonObject> records;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) records.push_back(Record(line));
    return records;
}

// The bytes the registry holds for a value of a JSON record.
TExportedValue JsonValue(const QJsonObject& o) {
    static const std::map<QString, std::uint32_t> kTypes = {
        {"REG_NONE", 0},  {"REG_SZ", 1},       {"REG_EXPAND_SZ", 2}, {"REG_BINARY", 3},
        {"REG_DWORD", 4}, {"REG_MULTI_SZ", 7}, {"REG_QWORD", 11}};
    const QString type = o["type"].toString();
    TExportedValue v{};
    v.Type = kTypes.count(type) ? kTypes.at(type) : type.toUInt(nullptr, 16);
    if (o.contains("data_base64")) {
        v.Bytes = QByteArray::fromBase64(o["data_base64"].toString().toLatin1()).toStdString();
    } else if (o["data"].isString()) {
        v.Bytes = Utf16Bytes(o["data"].toString().toStdString()) + std::string(2, '\0');
    } else if (o["data"].isArray()) {
        for (const QJsonValue& s : o["data"].toArray())
            v.Bytes += Utf16Bytes(s.toString().toStdString()) + std::string(2, '\0');
        v.Bytes += std::string(2, '\0');
    } else {
        const auto n = static_cast<std::uint64_t>(o["data"].toDouble());
        for (int i = 0; i < (v.Type == 11 ? 8 : 4); ++i) v.Bytes += static_cast<char>(n >> (8 * i) & 0xFF);
    }
    return v;
}

TEST(RegWineReference, JsonRecordsNameTheKeysAndHoldTheValuesWineExports) {
    for (const TReference& r : kReferences) {
        SCOPED_TRACE(r.Export);
        const TExport wine = ParseExport(ReadFile(kFixture + "/export/" + r.Export + ".reg"));
        const std::string hive = std::string(r.Text).substr(0, std::string(r.Text).find('\\'));

        std::set<std::string> keys;
        for (const QJsonObject& o : Records(RunReg({"--json", "--hive", r.Hive, r.Text}))) {
            EXPECT_EQ(o["hive"].toString().toStdString(), hive);
            EXPECT_FALSE(o.contains("value"));
            keys.insert(o["key"].toString().toStdString());
        }
        std::set<std::string> wineKeys;
        for (const auto& [key, values] : wine) wineKeys.insert(key);
        EXPECT_EQ(keys, wineKeys);

        // Each value by its name; the default value (no name) by its text.
        for (const auto& [key, values] : wine) {
            for (const auto& [name, value] : values) {
                SCOPED_TRACE(key + " " + name);
                const Result found =
                    name.empty()
                        ? RunReg({"--json", "--hive", r.Hive, "--data", "--whole", "--case", "--",
                                  std::string(Utf16ToUtf8(
                                      std::u16string(reinterpret_cast<const char16_t*>(value.Bytes.data()),
                                                     value.Bytes.size() / 2 - 1)))})
                        : RunReg({"--json", "--hive", r.Hive, "--value", "--whole", "--case", "--", name});
                bool seen = false;
                for (const QJsonObject& o : Records(found)) {
                    if (o["key"].toString().toStdString() != key ||
                        o["value"].toString().toStdString() != name)
                        continue;
                    EXPECT_EQ(JsonValue(o), value);
                    seen = true;
                }
                EXPECT_TRUE(seen) << found.out;
            }
        }
    }
}

// "#time=" to the hundred nanoseconds, in UTC whatever the zone.
TEST(RegWineReference, TimesAreTheServersToTheTickInUtc) {
    const std::vector<QJsonObject> records =
        Records(RunReg({"--json", "--hive", "HKLM", "--whole", "--case", "CorvidT"}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["time"].toString(), "2026-12-15T20:07:21.5836900Z");  // #time=1dd8ccfe4ce72e4
}

}  // namespace
}  // namespace corvid
