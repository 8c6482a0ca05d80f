#include "bookmarks/default_store.h"

#include "bookmarks/bookmark_store.h"

namespace corvid {

namespace {

struct TDefaultBookmark {
    const char* Category;
    const char* Title;
    const char* KeyPath;
    const char* Description;  // its lines separated by "\n"
};

// In the file's order. The fourth category's name has two blanks before its last word.
constexpr TDefaultBookmark kDefaultBookmarks[] = {
    {.Category = "Vista Tweaks",
     .Title = "Add Copy to Folder and Move to Folder context menu",
     .KeyPath = "HKEY_CLASSES_ROOT\\AllFilesystemObjects\\shellex\\ContextMenuHandlers",
     .Description =
         "Explorer loads the context menu extensions listed under this key for every file and folder.\n"
         "For \"Copy To Folder...\" create a subkey named Copy To whose default value is "
         "{C2FBB630-2971-11D1-A18C-00C04FD75D13}.\n"
         "For \"Move To Folder...\" create a subkey named Move To whose default value is "
         "{C2FBB631-2971-11D1-A18C-00C04FD75D13}.\n"
         "The commands show the next time a context menu opens. To undo, delete only the subkeys you "
         "created.\n"
         "Export the key before changing it, so it can be put back as it was.\n"
         "In a Wine prefix this key lies under HKEY_LOCAL_MACHINE\\Software\\Classes; Wine's own file "
         "manager may "
         "not offer these commands."},
    {.Category = "Vista Tweaks",
     .Title = "Disable UAC using the Registry Editor",
     .KeyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
     .Description =
         "The DWORD value EnableLUA turns User Account Control on (1) or off (0).\n"
         "Windows reads it at start, so restart after changing it. Set it back to 1 to undo.\n"
         "With UAC off every program of an administrator runs with full rights; the value "
         "ConsentPromptBehaviorAdmin of the same key only changes how the prompt asks and is the gentler "
         "choice.\n"
         "The other values of this key are policies too: change only the one you mean to.\n"
         "Wine has no User Account Control: in a prefix the value matters only to programs that read it."},
    {.Category = "Vista Tweaks",
     .Title = "Enable slow-motion window effects by holding down Shift key",
     .KeyPath = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\DWM",
     .Description =
         "This key holds the user's settings of the Desktop Window Manager of Windows Vista and 7.\n"
         "Create the DWORD value AnimationsShiftKey with the data 1: while Shift is held, window animations "
         "such "
         "as minimise and restore play in slow motion.\n"
         "It takes effect after logging off and on again. Delete the value to undo it.\n"
         "Only the Aero themes animate windows.\n"
         "Wine has no Desktop Window Manager, so in a prefix the value changes nothing."},
    {.Category = "Vista Tweaks",
     .Title = "Make \"Command Prompt Here\" Always Display for Drives in Windows Vista",
     .KeyPath = "HKEY_CLASSES_ROOT\\Drive\\shell\\cmd",
     .Description = "This key is the \"Open command window here\" entry of a drive's context menu.\n"
                    "Windows Vista gives it an empty string value named Extended, which hides the entry "
                    "unless Shift is held "
                    "while right-clicking.\n"
                    "Rename or delete the value Extended and the entry shows on every right-click.\n"
                    "To undo, create an empty string value named Extended again.\n"
                    "Leave the subkey command alone: it holds the command line that opens the window.\n"
                    "In a Wine prefix the key belongs under HKEY_LOCAL_MACHINE\\Software\\Classes and may "
                    "not exist at all."},
    {.Category = "Vista Tweaks",
     .Title = "Make \"Command Prompt Here\" Always Display for Folders in Windows Vista",
     .KeyPath = "HKEY_CLASSES_ROOT\\Directory\\shell\\cmd",
     .Description = "This key is the \"Open command window here\" entry of a folder's context menu.\n"
                    "Windows Vista gives it an empty string value named Extended, which hides the entry "
                    "unless Shift is held "
                    "while right-clicking.\n"
                    "Rename or delete the value Extended and the entry shows on every right-click.\n"
                    "To undo, create an empty string value named Extended again.\n"
                    "Leave the subkey command alone: it holds the command line that opens the window.\n"
                    "In a Wine prefix the key belongs under HKEY_LOCAL_MACHINE\\Software\\Classes and may "
                    "not exist at all."},
    {.Category = "Windows 7 tweaks",
     .Title = "Add \"Open with Notepad\" to the Context Menu for All Files",
     .KeyPath = "HKEY_CLASSES_ROOT\\*\\shell",
     .Description =
         "Entries under this key appear in the context menu of every file, whatever its type.\n"
         "Create a subkey named Open with Notepad and under it a subkey named command; set the default value "
         "of "
         "command to notepad.exe \"%1\".\n"
         "The quotes around %1 keep a file name with blanks in one piece.\n"
         "The entry shows at once. To undo, delete the subkey Open with Notepad and nothing else.\n"
         "Wine brings its own notepad.exe; in a prefix the key is "
         "HKEY_LOCAL_MACHINE\\Software\\Classes\\*\\shell."},
    {.Category = "Windows 7 tweaks",
     .Title =
         "Create a Context Menu Item to Copy a Text File To the Clipboard in Windows 7 / Vista / XP tweaks",
     .KeyPath = "HKEY_CLASSES_ROOT\\txtfile\\shell",
     .Description =
         "Entries under this key appear in the context menu of text files (the file type txtfile).\n"
         "Create a subkey named Copy to Clipboard with a subkey named command whose default value is "
         "cmd /c clip < \"%1\".\n"
         "clip.exe comes with Windows Vista and 7; Windows XP has none of its own.\n"
         "To undo, delete the subkey Copy to Clipboard.\n"
         "In a Wine prefix first check that system32 holds a clip.exe, and that the default value of "
         ".txt under the classes key really names txtfile."},
    {.Category = "Windows 7 tweaks",
     .Title = "Display a Text Message During Bootup of Windows 7",
     .KeyPath = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
     .Description =
         "The string values legalnoticecaption and legalnoticetext of this key make Windows show a message "
         "before the logon screen.\n"
         "legalnoticecaption is the title of the box, legalnoticetext its text; the user presses OK to go "
         "on.\n"
         "The message shows from the next start. Empty both values to remove it.\n"
         "Do not delete the key: it holds other policies, User Account Control among them.\n"
         "Wine has no logon screen: in a prefix the values are kept but nothing is shown."},
    {.Category = "Windows 7 tweaks",
     .Title = "Remove \"Shortcut\" Text From New Shortcuts in Windows 7 or Vista",
     .KeyPath = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer",
     .Description =
         "The binary value link of this key decides whether Explorer adds \"Shortcut to\" (XP) or \"- "
         "Shortcut\" "
         "(Vista, 7) to the names of new shortcuts.\n"
         "Export the key, then set link to 00 00 00 00. Log off and on again for it to take effect.\n"
         "Shortcuts made before keep their names. To undo, put back the bytes that link held.\n"
         "Many other settings of Explorer live in this key: change nothing else in it.\n"
         "Wine's shell may ignore the value; in a prefix it matters only to programs that read it."},
    {.Category = "Windows 7 tweaks",
     .Title = "Show the Classic All Programs Menu in the Start Menu in Windows 7",
     .KeyPath = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
     .Description =
         "This key lists the full paths of the user's special folders: Desktop, Start Menu, Programs and "
         "others.\n"
         "Programs is the folder behind All Programs. Windows 7 has no classic cascading menu, but a taskbar "
         "toolbar made from that folder (Toolbars, New toolbar) gives one.\n"
         "Read the paths here but do not edit them: Windows rewrites this key from User Shell Folders, the "
         "key to "
         "change when a folder has to move.\n"
         "In a Wine prefix the paths lie under drive_c\\users of the prefix; winecfg (Desktop Integration) "
         "is the "
         "safe way to point them elsewhere."},
    {.Category = "XP tweaks",
     .Title = "Open Command Prompts at Folder Level",
     .KeyPath = "HKEY_CLASSES_ROOT\\Directory\\shell",
     .Description =
         "Entries under this key appear in the context menu of every folder.\n"
         "Create a subkey named Command Prompt and under it a subkey named command whose default value is "
         "cmd.exe /k cd /d \"%1\".\n"
         "/k keeps the window open, and cd /d changes the drive as well as the folder.\n"
         "The entry shows at once. To undo, delete the subkey Command Prompt.\n"
         "Wine has its own cmd.exe; in a prefix the key is "
         "HKEY_LOCAL_MACHINE\\Software\\Classes\\Directory\\shell."},
    {.Category = "XP tweaks,Vista,win 7  tweaks",
     .Title = "Delete Run History",
     .KeyPath = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU",
     .Description = "The Run dialog keeps the commands typed into it here: one string value per command, "
                    "named a, b, c and "
                    "so on, and MRUList, whose letters give their order, most recent first.\n"
                    "To clear the history delete the lettered values and MRUList, but keep the key itself.\n"
                    "To forget one command, delete its value and take its letter out of MRUList.\n"
                    "Close the Run dialog first; the change shows the next time it opens.\n"
                    "In a Wine prefix the key may be missing: then there is no history to clear."},
    {.Category = "XP tweaks",
     .Title = "Create Legal Notice Logon Dialog Box",
     .KeyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
     .Description = "On Windows XP the string values LegalNoticeCaption and LegalNoticeText of this key show "
                    "a message box "
                    "before logon.\n"
                    "LegalNoticeCaption is the title of the box and LegalNoticeText its message: set both.\n"
                    "The box appears from the next start; empty both values to remove it.\n"
                    "Winlogon also holds values that decide how Windows starts, such as Shell and Userinit: "
                    "a mistake there "
                    "can keep every user from logging on. Change only the two legal notice values.\n"
                    "Wine has no logon screen, so in a prefix the notice is never shown."},
};

}  // namespace

QByteArray DefaultStoreBytes() {
    TStoreLines lines;
    for (const TDefaultBookmark& b : kDefaultBookmarks) {
        const QStringList description = QString::fromUtf8(b.Description).split(QLatin1Char('\n'));
        lines.append(ComposeStoreLine(QString::fromUtf8(b.Category), QString::fromUtf8(b.Title),
                                      JoinDescription(description), QString::fromUtf8(b.KeyPath)));
    }
    return JoinStoreText(lines);
}

bool WriteDefaultStore(const QString& dataFolder, Dialogs& dialogs) {
    TBookmarkStore store(dataFolder, dialogs);
    if (store.Exists()) return true;
    return store.Write(SplitStoreText(DefaultStoreBytes()));
}

}  // namespace corvid
