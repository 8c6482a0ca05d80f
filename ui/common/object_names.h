#pragma once
// The object names of the window's controls, in one place. They are the names of the forms the
// program was first drawn in; the tests find the controls by them, and saved settings are keyed by
// some of them (the result lists' column widths), so a value here never changes.

namespace corvid::names {

// The main window: the top bar with one button per page and About, the frame with the pages'
// headings, and the status line.
inline constexpr const char* kMainForm = "TMainForm";
inline constexpr const char* kTopBar = "suiPanel14";
inline constexpr const char* kFindFilesButton = "suiPanel15";
inline constexpr const char* kFindDuplicatesButton = "suiPanel16";
inline constexpr const char* kSearchRegistryButton = "suiPanel20";
inline constexpr const char* kBookmarksButton = "suiPanel21";
inline constexpr const char* kHelpButton = "suiPanel13";
inline constexpr const char* kAboutButton = "suiPanel11";
inline constexpr const char* kPageFrame = "suiGroupBox1";
inline constexpr const char* kPages = "suiPageControl1";
inline constexpr const char* kFindFilesHeading = "ffi";
inline constexpr const char* kFindDuplicatesHeading = "fdf";
inline constexpr const char* kSearchRegistryHeading = "lr";
inline constexpr const char* kBookmarksHeading = "rf";
inline constexpr const char* kHelpHeading = "lh";
inline constexpr const char* kStatusLine = "StatusLine";
inline constexpr const char* kTrayIcon = "TrayIcon1";

// The pages.
inline constexpr const char* kFindFilesPage = "FindFilesPage";
inline constexpr const char* kFindDuplicatesPage = "FindDuplicateFilesPage";
inline constexpr const char* kSearchRegistryPage = "SearchRegistryPage";
inline constexpr const char* kBookmarksPage = "RegistryBookmarksPage";
inline constexpr const char* kHelpPage = "HelpPage";

// Where a file search looks: "Location" with its chooser, or "Specify Locations" with its list.
struct TLocationPickerNames {
    const char* OneLocation;   // the "Location" radio button
    const char* LocationList;  // the "Specify Locations" radio button
    const char* Chooser;
    const char* Locations;  // the list of chosen locations
};

// The "Name and Location" section of a file page.
struct TNameSectionNames {
    const char* FileName;
    const char* Phrase;
    const char* Options;  // the button of the "Containing Text" options
    TLocationPickerNames Locations;
    const char* Subfolders;
};

// The "Date" section: per group (Created, Modified, Accessed) the boxes Before Date, Before Time,
// After Date and After Time; the pickers by bound (Created Before, Created After, Modified Before, ...).
struct TDateSectionNames {
    const char* Boxes[12];
    const char* DatePickers[6];
    const char* TimePickers[6];
};

// The "Attributes and Size" section: the attribute boxes in the order of the engine's attribute
// properties (Readonly, Hidden, System, Directory, ...).
struct TAttributesSectionNames {
    const char* Attributes[15];
    const char* IgnoreJunctions;
    const char* SizeMin;
    const char* SizeMinUnit;
    const char* SizeMax;
    const char* SizeMaxUnit;
};

// What the two file pages name differently: the request sections with their headers, Find buttons,
// "Save Search" links and "Please Wait" labels, the category boxes, the result list and its menu.
struct TFilePageNames {
    const char* Page;
    const char* Headers[3];
    const char* FindButtons[3];
    const char* SaveLinks[3];
    const char* PleaseWait[3];  // nullptr: the page has none
    TNameSectionNames Name;
    TDateSectionNames Date;
    TAttributesSectionNames Attributes;
    const char* Categories[4];  // Movies, Music, Images, Office Documents
    const char* List;
    const char* ListMenu;
    const char* PreviousSearches;
};

inline constexpr TFilePageNames kFindFiles{
    .Page = kFindFilesPage,
    .Headers = {"suiPanel4", "suiPanel5", "suiPanel6"},
    .FindButtons = {"suiPanel7", "SuiPanel8", "suiPanel9"},
    .SaveLinks = {"Label13", "Label15", "Label16"},
    .PleaseWait = {},
    .Name = {.FileName = "Filename",
             .Phrase = "Phrase",
             .Options = "Options",
             .Locations = {.OneLocation = "RadioButton1",
                           .LocationList = "RadioButton2",
                           .Chooser = "Jsc",
                           .Locations = "ListViewizabrani"},
             .Subfolders = "Subfolders"},
    .Date = {.Boxes = {"CBD", "CBT", "CAD", "CAT", "MBD", "MBT", "MAD", "MAT", "ABD", "ABT", "AAD", "AAT"},
             .DatePickers = {"CreatedBeforeDate", "CreatedAfterDate", "ModifiedBeforeDate",
                             "ModifiedAfterDate", "AccessedBeforeDate", "AccessedAfterDate"},
             .TimePickers = {"CreatedBeforeTime", "CreatedAfterTime", "ModifiedBeforeTime",
                             "ModifiedAfterTime", "AccessedBeforeTime", "AccessedAfterTime"}},
    .Attributes = {.Attributes = {"Readonly", "Hidden", "System", "Directory", "Archive", "Device", "Normal",
                                  "Temporary", "SparseFile", "ReparsePoint", "Compressed", "Offline",
                                  "NotContentIndexed", "Encrypted", "Virtual"},
                   .IgnoreJunctions = "suiCheckBox5",
                   .SizeMin = "SizeMin",
                   .SizeMinUnit = "SizeMinUnit",
                   .SizeMax = "SizeMax",
                   .SizeMaxUnit = "SizeMaxUnit"},
    .Categories = {"Rbmov", "RbMus", "RbIm", "Rboff"},
    .List = "FoundFiles",
    .ListMenu = "PopupMenuFF",
    .PreviousSearches = "Label27",
};

inline constexpr TFilePageNames kFindDuplicates{
    .Page = kFindDuplicatesPage,
    .Headers = {"suiPanel4dup", "suiPanel5dup", "suiPanel6dup"},
    .FindButtons = {"suiPanel18", "suiPanel19", "suiPanel17"},
    .SaveLinks = {"Label14", "Label17", "Label18"},
    .PleaseWait = {"Label23", "Label24", "Label25"},
    .Name = {.FileName = "FilenameDup",
             .Phrase = "PhraseDup",
             .Options = "Label22",
             .Locations = {.OneLocation = "RadioButton3",
                           .LocationList = "RadioButton4",
                           .Chooser = "JscDup",
                           .Locations = "ListViewizabranizadup"},
             .Subfolders = "SubfoldersDup"},
    .Date = {.Boxes = {"CBDDup", "CBTDup", "CADDup", "CATDup", "MBDDup", "MBTDup", "MADDup", "MATDup",
                       "ABDDup", "ABTDup", "AADDup", "AATDup"},
             .DatePickers = {"CreatedBeforeDateDup", "CreatedAfterDateDup", "ModifiedBeforeDateDup",
                             "ModifiedAfterDateDup", "AccessedBeforeDateDup", "AccessedAfterDateDup"},
             .TimePickers = {"CreatedBeforeTimeDup", "CreatedAfterTimeDup", "ModifiedBeforeTimeDup",
                             "ModifiedAfterTimeDup", "AccessedBeforeTimeDup", "AccessedAfterTimeDup"}},
    .Attributes = {.Attributes = {"ReadOnlyDup", "HiddenDup", "SystemDup", "DirectoryDup", "ArchiveDup",
                                  "DeviceDup", "NormalDup", "TemporaryDup", "SparseFileDup",
                                  "ReparsePointDup", "CompressedDup", "OfflineDup", "NotContentIndexedDup",
                                  "EncryptedDup", "VirtualDup"},
                   .IgnoreJunctions = "suiCheckBox6",
                   .SizeMin = "SizeMinDup",
                   .SizeMinUnit = "SizeMinUnitDup",
                   .SizeMax = "SizeMaxDup",
                   .SizeMaxUnit = "SizeMaxUnitDup"},
    .Categories = {"Rbmovd", "RbMusd", "RbImd", "Rboffd"},
    .List = "FoundFilesdup",
    .ListMenu = "PopupMenuFd",
    .PreviousSearches = "Label28",
};

// The Find Files page's own controls, and its heading's box.
inline constexpr const char* kSearchAnimation = "SearchAnimation";
inline constexpr const char* kNoIconsBox = "ikone";
// The Find Files page's switch for answers from the index as the name is typed.
inline constexpr const char* kInstantSwitch = "InstantSwitch";

// The Find Duplicate Files page's own controls: the overlay shown while a search runs, the gauge of
// the comparison, the result line; and its heading's box.
inline constexpr const char* kDuplicateOverlay = "panel1";
inline constexpr const char* kDuplicateSpinner = "suiGroupBox18";
inline constexpr const char* kDuplicateMemo = "Memo5";
inline constexpr const char* kGaugeGroup = "gaugegroup";
inline constexpr const char* kGauge = "Gauge1";
inline constexpr const char* kCancelComparison = "Cancelsort";
inline constexpr const char* kDuplicateResultLine = "Label26";
inline constexpr const char* kRemoveZeroSize = "rz";
inline constexpr const char* kHideZeroSizeBox = "zc";

// The Search Registry page.
inline constexpr const char* kRegistryText = "Edit1user";
inline constexpr const char* kRegistrySearch = "RegButton";
inline constexpr const char* kRegistryCancel = "suiPanelcanenum";
inline constexpr const char* kKeyNameMode = "suiRadioButton1";
inline constexpr const char* kValueNameMode = "suiRadioButton2";
inline constexpr const char* kDataMode = "suiRadioButton3";
inline constexpr const char* kPeriodBox = "suiCheckBox1";
inline constexpr const char* kDelimiterBox = "suiCheckBox2";
inline constexpr const char* kWholeStringBox = "suiCheckBox3";
inline constexpr const char* kRegistryCaseBox = "suiCheckBox4";
inline constexpr const char* kPeriodGroup = "GroupBox21";
inline constexpr const char* kPeriodFromDate = "dtPocetnidatum";
inline constexpr const char* kPeriodFromTime = "dtPocetnovreme";
inline constexpr const char* kPeriodToDate = "dtkrajnidatum";
inline constexpr const char* kPeriodToTime = "dtKrajnjevreme";
// The "Registry:" line: the source searched and the three ways to choose one.
inline constexpr const char* kRegistrySource = "RegistrySource";
inline constexpr const char* kChooseWinePrefix = "ChooseWinePrefix";
inline constexpr const char* kChooseWindowsFolder = "ChooseWindowsFolder";
inline constexpr const char* kChooseHiveFile = "ChooseHiveFile";
inline constexpr const char* kHiveTabs = "suiPageControl2";
// By hive: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG,
// then the tab of all five.
inline constexpr const char* kHiveViews[6] = {"Listview0",  "ListView01", "ListView02",
                                              "ListView03", "ListView04", "ListViewAll"};
inline constexpr const char* kHiveSaveButtons[6] = {"bu0", "bu1", "bu2", "bu3", "bu4", "buAll"};
inline constexpr const char* kSaveAllHives = "Label19";
inline constexpr const char* kRegistryBusy = "RegistryBusy";
inline constexpr const char* kRegistryRowMenu = "RegistryRowMenu";
inline constexpr const char* kAddToBookmarks = "AddToBookmarks";
// The read-only view of a key of a Windows installation or hive file.
inline constexpr const char* kKeyView = "KeyView";
inline constexpr const char* kKeyViewPath = "KeyViewPath";
inline constexpr const char* kKeyViewTime = "KeyViewTime";
inline constexpr const char* kKeyViewValues = "KeyViewValues";

// The Registry Bookmarks page; its menu's items name the commands they give.
inline constexpr const char* kBookmarksPanel = "suiPanel22";
inline constexpr const char* kBookmarkTree = "TreeV";
inline constexpr const char* kBookmarkDescription = "suiMemo1";
inline constexpr const char* kBookmarkMenu = "Popfri";
inline constexpr const char* kCutBookmark = "Cut1";
inline constexpr const char* kPasteBookmark = "Paste1";
inline constexpr const char* kRenameBookmark = "Rename1";
inline constexpr const char* kDeleteBookmark = "Delete1";
inline constexpr const char* kKeyCheckPanel = "suiPanel30";
inline constexpr const char* kTypedKey = "Edit1";
inline constexpr const char* kCheckKey = "suiImageButton1";
inline constexpr const char* kRegistryRoots = "TreeW";
inline constexpr const char* kWarningPanel = "suiPanel29";

// The bookmark page's dialogs: the key notices, "Key Not Found" and the add-bookmark dialog.
inline constexpr const char* kDoNotShowAgain = "suiCheckBox1";
inline constexpr const char* kKeyNoticeOk = "Button1";
inline constexpr const char* kOpenCheckedKeyLink = "Label12";
inline constexpr const char* kCheckSpelling = "RadioButton1";
inline constexpr const char* kJustBookmark = "RadioButton2";
inline constexpr const char* kKeyNotFoundOk = "BitBtn1";
inline constexpr const char* kAddBookmarkDialog = "TForm2";
inline constexpr const char* kBookmarkTitle = "Edit1";
inline constexpr const char* kBookmarkCategory = "ComboBox1";
inline constexpr const char* kBookmarkNotes = "suimemo1";
inline constexpr const char* kBookmarkKey = "BookmarkKey";
inline constexpr const char* kAddBookmarkOk = "suiPanel1";
inline constexpr const char* kAddBookmarkCancel = "AddBookmarkCancel";

// The Help page: its links by page number, the uninstall link and the browser.
inline constexpr const char* kHelpLinks = "suiGroupBox14";
inline constexpr const char* kHelpPageLinks[8] = {"Label30", "Label31", "Label32", "Label33",
                                                  "Label34", "Label36", "Label35", "Label20"};
inline constexpr const char* kUninstallLink = "Label39";
inline constexpr const char* kHelpBrowser = "WebBrowser1";

// The About box.
inline constexpr const char* kAboutBox = "TAboutBox";
inline constexpr const char* kProgramIcon = "ProgramIcon";
inline constexpr const char* kSystemName = "SystemName";
inline constexpr const char* kHomepage = "Homepage";

}  // namespace corvid::names
