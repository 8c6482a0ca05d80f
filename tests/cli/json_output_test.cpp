// --json of find and dups: one JSON object a line, any file name carried whole (in base64 when it is
// not UTF-8), times in UTC to the nanosecond.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <sstream>

#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "cli/json_line.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

// Each output line is parsed on its own, so a raw line break inside a record shows up as two lines
// that do not parse. A line that fails is reported but still adds an empty object, so the number
// of records stays equal to the number of lines.
std::vector<QJsonObject> JsonLines(const std::string& out) {
    std::vector<QJsonObject> records;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        records.push_back(doc.object());
    }
    return records;
}

// The path of a record, whichever way it is written.
std::string PathOf(const QJsonObject& o) {
    // Decoding gives back the exact bytes of the name, which a JSON string could not carry when
    // they are not UTF-8. Base64 is plain ASCII, so toLatin1 loses nothing.
    if (o.contains("path_base64"))
        return QByteArray::fromBase64(o["path_base64"].toString().toLatin1()).toStdString();
    return o["path"].toString().toStdString();
}

TEST(JsonOutput, FindWritesPathSizeTimeAndAttributes) {
    test::TempTree tree;
    tree.File("plain.txt", "12345", test::LocalTime(2011, 12, 14, 13, 15, 0));
    tree.File(".hidden.txt", "x");
    // The byte 0xff occurs in no UTF-8 text, so this name cannot be written as a JSON string
    // without changing it.
    const std::string odd = tree.File("odd\xff\"q\"\n.txt", "ab");
    TStringSink out;
    std::ostringstream err;
    ASSERT_EQ(RunFindCommand({"--json", "--all", "--name", "*.txt", tree.Root()}, out, err), 0) << err.str();
    std::map<std::string, QJsonObject> byPath;
    // Records are looked up by path, so the test does not depend on the order in which find meets
    // the files.
    for (const QJsonObject& o : JsonLines(out.Text)) byPath[PathOf(o)] = o;
    ASSERT_EQ(byPath.size(), 3u);

    const QJsonObject plain = byPath[tree.Path("plain.txt")];
    EXPECT_EQ(plain["size"].toInt(), 5);
    struct stat st {};
    // The expected time is read back from the file rather than built from the 13:15:00 set above,
    // so it holds in any local zone and at whatever precision the file system keeps.
    ASSERT_EQ(::stat(tree.Path("plain.txt").c_str(), &st), 0);
    EXPECT_EQ(plain["modified"].toString().toStdString(),
              IsoUtcTime(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec), 9));
    EXPECT_TRUE(plain["modified"].toString().endsWith("Z"));
    EXPECT_EQ(plain["attributes"].toArray(), QJsonArray{"Archive"});
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(byPath[tree.Path(".hidden.txt")]["attributes"].toArray(), (QJsonArray{"Hidden", "Archive"}));
    // A name that is not UTF-8, with quotes and a line break: in base64, on one line.
    EXPECT_TRUE(byPath[odd].contains("path_base64"));
    EXPECT_FALSE(byPath[odd].contains("path"));
    EXPECT_EQ(byPath[odd]["size"].toInt(), 2);

    // The two output forms exclude each other: asking for both gives a non-zero status.
    EXPECT_NE(RunFindCommand({"--json", "-0", tree.Root()}, out, err), 0);
}

TEST(JsonOutput, DupsWritesGroupPathSizeAndCrc) {
    test::TempTree tree;
    tree.File("a1", "same bytes");
    tree.File("a2\xfe", "same bytes");
    tree.File("b1", "other");
    tree.File("b2", "other");
    tree.File("alone", "unique");
    TStringSink out;
    std::ostringstream err;
    ASSERT_EQ(RunDupsCommand({"--json", tree.Root()}, out, err), 0) << err.str();
    const std::vector<QJsonObject> records = JsonLines(out.Text);
    // Two pairs make four records; "alone" has no twin and must not be listed.
    ASSERT_EQ(records.size(), 4u);
    std::map<std::string, QJsonObject> byPath;
    for (const QJsonObject& o : records) byPath[PathOf(o)] = o;
    EXPECT_EQ(byPath[tree.Path("a1")]["group"], byPath[tree.Path("a2\xfe")]["group"]);
    EXPECT_EQ(byPath[tree.Path("b1")]["group"], byPath[tree.Path("b2")]["group"]);
    EXPECT_NE(byPath[tree.Path("a1")]["group"], byPath[tree.Path("b1")]["group"]);
    // Group numbers start at 1. Which pair comes first is left open: only the first and the last
    // record's numbers are fixed.
    EXPECT_EQ(records.front()["group"].toInt(), 1);
    EXPECT_EQ(records.back()["group"].toInt(), 2);
    EXPECT_EQ(byPath[tree.Path("a1")]["size"].toInt(), 10);
    EXPECT_EQ(byPath[tree.Path("a1")]["crc32"], byPath[tree.Path("a2\xfe")]["crc32"]);
    EXPECT_TRUE(byPath[tree.Path("a2\xfe")].contains("path_base64"));
    // The checksum is a JSON number, not text. A double holds every 32-bit value exactly, up to
    // 4294967295.
    EXPECT_TRUE(byPath[tree.Path("a1")]["crc32"].isDouble());
}

}  // namespace
}  // namespace corvid
