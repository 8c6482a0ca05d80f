#pragma once
// The "Name and Location" section of a file page: the file name with its history, the text the files
// contain with its options, where to look and whether subfolders are searched.

#include <QStringList>

#include "ui/common/object_names.h"
#include "ui/file_pages/request_section.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace corvid {

class Dialogs;
class TLocationPicker;

class TNameLocationSection : public TRequestSection {
    Q_OBJECT
  public:
    TNameLocationSection(const names::TNameSectionNames& names, Dialogs& dialogs, QWidget* parent = nullptr);

    void Fill(TFindRequest& request) const override;
    void Reset() override;
    // Only the text's options are locked: the name, text and locations stay as they are.
    void SetInputsLocked(bool locked) override;
    QString FilterSummary() const override;

    TLocationPicker& Locations() { return *m_locationPicker; }
    // Fills the file name's drop-down; what is typed stays.
    void FillHistory(const QStringList& entries);
    void FocusFileName();

  signals:
    // The page's result list is to be emptied (a change of location mode or of locations).
    void resultsCleared();

  private:
    void BuildOptionsMenu(const char* name);
    void ToggleOption(QAction* action);

    int m_optionCount = 0;
    QWidget* m_group = nullptr;
    QComboBox* m_fileName = nullptr;
    QLineEdit* m_phrase = nullptr;
    QWidget* m_options = nullptr;
    QAction* m_wholeWord = nullptr;
    QAction* m_caseSensitive = nullptr;
    QAction* m_excluded = nullptr;
    QAction* m_discardAll = nullptr;
    TLocationPicker* m_locationPicker = nullptr;
    QCheckBox* m_subfolders = nullptr;
};

}  // namespace corvid
