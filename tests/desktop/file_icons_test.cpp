/*
 * Looks up the type of files by path and checks the MIME name, the non-empty Name and the sharing
 * of entries. Sharing is tested by address, so each test keeps a single TFileTypes for all its
 * lookups, and a reference from ForPath must stay valid while later calls add types.
 */
#include "platform/desktop/file_icons.h"

#include <gtest/gtest.h>

#include "tests/desktop/desktop_test_env.h"

namespace corvid {
namespace {

TEST(FileTypes, OneEntryPerExtensionWhateverTheLetterCaseOrFolder) {
    test::DesktopApp();
    TFileTypes types;
    const TFileType& text = types.ForPath("/data/a.txt");
    EXPECT_EQ(text.MimeName, "text/plain");
    EXPECT_FALSE(text.Name.isEmpty());
    EXPECT_EQ(&types.ForPath("/other/b.TXT"), &text);
    EXPECT_EQ(&types.ForPath("c.tXt"), &text);
}

TEST(FileTypes, TheLastExtensionAloneDecides) {
    test::DesktopApp();
    TFileTypes types;
    // Seen first, a double extension must not decide the type of every ".gz".
    const TFileType& tarball = types.ForPath("/data/a.tar.gz");
    const TFileType& gz = types.ForPath("/data/b.gz");
    EXPECT_EQ(&tarball, &gz);
    EXPECT_EQ(gz.MimeName, "application/gzip");
    // A dot in a folder's name is no extension of the file.
    EXPECT_EQ(types.ForPath("/data/v1.txt/Makefile").MimeName, "text/x-makefile");
}

TEST(FileTypes, NamesWithoutAnExtensionAreTypedOneByOne) {
    test::DesktopApp();
    TFileTypes types;
    // The last row repeats Makefile after names of unknown type. Were names without an extension
    // to share one entry, either the second row or this last one would get the other's type.
    const struct {
        const char* path;
        const char* mime;
    } cases[] = {
        {"/src/Makefile", "text/x-makefile"},
        {"/src/no-extension-here", "application/octet-stream"},
        {"/src/ends-in-a-dot.", "application/octet-stream"},
        {"/src/unknown.zzqqx", "application/octet-stream"},
        {"/src/Makefile", "text/x-makefile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TFileType& type = types.ForPath(c.path);
        EXPECT_EQ(type.MimeName, c.mime);
        EXPECT_FALSE(type.Name.isEmpty());
    }
}

}  // namespace
}  // namespace corvid
