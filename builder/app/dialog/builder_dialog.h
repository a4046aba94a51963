#pragma once
// The builder's one dialog: the author's fields, the hidden first advert, the
// Select File, Browse and Create buttons. All the work is the core's
// (CBuilderCore, the selection handlers); this class moves values between
// the controls and the state and wires the buttons.

#include "builder/app/core/builder_core.h"
#include "builder/app/core/builder_platform.h"
#include "builder/app/core/compiler_table.h"
#include "builder/app/core/file_selection.h"

#include <QDialog>

#include <functional>
#include <string_view>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QComboBox;
class QScreen;
class QScrollArea;
class QWidget;

namespace kv {

class IClock;
class IMessenger;
class IProfileStore;
class DigitsValidator;
class ImageButton;

inline constexpr const char* kBuilderTitle = "Coursewright";
inline constexpr const char* kBuilderOrganisation = "Kestravale";

// What the dialog asks of the window system and the per-user store.
struct DialogServices {
    IMessenger& messenger;
    IProfileStore& profile;
    IOpenFileDialog& openDialog;
    ISaveFileDialog& saveDialog;
    IBusyIndicator& busy;
    IClock& clock;
    // The box after a package was written: its text, and the folder its
    // "Open folder" opens. Unset, the text goes to messenger.
    std::function<void(const std::string& text, const std::string& folder)> showCreated = {};
};

// "Package created successfully", then the file, its kind and its parts.
std::string CreatedText(const std::string& path, std::string_view kind, std::size_t parts);

// Where the builder's own tables and file come from: the running program's
// in the real builder, a test's fixtures otherwise.
struct BuilderOrigin {
    std::function<bool(IMessenger&)> checkBrandTable; // false after its message
    std::function<CompilerTable()> readCompilerTable;
    std::string ownPath; // the builder file holding the stub; "" when unknown
    // Where the Windows stub lies in the same file; unset for a builder
    // that carries none.
    std::function<CompilerTable()> readWindowsStubTable = {};
};

class CBuilderDlg : public QDialog, private ICloseRequest {
    Q_OBJECT
public:
    CBuilderDlg(DialogServices services, BuilderOrigin origin, QWidget* parent = nullptr);
    ~CBuilderDlg() override;

    // The start-up sequence: brand check, CompilerTable, icon, button faces,
    // white backgrounds, settings from section "LU", the stub image and the
    // Windows stub image when the builder carries one. False
    // after its message: the program then ends with exit code 1.
    bool InitDialog();

    // Controls to state (save) or state to controls.
    void UpdateData(bool save);

    BuilderState& State() { return m_core.State(); }
    const CBuilderCore& Core() const { return m_core; }

public slots:
    void OnSelectFile();
    void OnSelectFolder();
    void OnBrowseAdvertImage2();
    void OnBrowseAdvertImage();
    void OnCreate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TextBinding {
        std::string BuilderState::*field;
        QWidget* control;
        // What was last put into the control, so that a value the author did
        // not touch goes back byte for byte (a line edit drops line breaks,
        // an editor turns CR LF into LF).
        std::string shown;
        QString shownText;
    };
    struct CheckBinding {
        int BuilderState::*field;
        QCheckBox* control;
    };

    // Passes every message on but the build's success line, which the
    // dialog's own box after Create replaces.
    class CoreMessenger final : public IMessenger {
    public:
        explicit CoreMessenger(IMessenger& inner) : m_inner(inner) {}
        void ShowError(const std::string& text) override { m_inner.ShowError(text); }
        void ShowInformation(const std::string& text) override;
        bool AskYesNo(const std::string& text, bool defaultYes) override
        {
            return m_inner.AskYesNo(text, defaultYes);
        }

    private:
        IMessenger& m_inner;
    };

    void BuildControls();
    // The parts list: titles read again from the folder when replan is set,
    // release days from the days field as it reads now.
    void UpdatePartsList(bool replan);
    // The page's size where the screen has room, else the room the screen
    // has, scrolling.
    void FitToScreen(const QScreen* screen);
    void RequestClose() override;

    DialogServices m_services;
    BuilderOrigin m_origin;
    CoreMessenger m_coreMessenger;
    CBuilderCore m_core;
    CompilerTable m_compilerTable;
    SelectionHooks m_hooks;

    std::vector<TextBinding> m_textBindings;
    std::vector<CheckBinding> m_checkBindings;
    std::vector<ImageButton*> m_buttons;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    DigitsValidator* m_daysValidator = nullptr;
    ImageButton* m_selectFile = nullptr;
    ImageButton* m_create = nullptr;
    ImageButton* m_browse2 = nullptr;
    ImageButton* m_browse1 = nullptr;
    ImageButton* m_selectFolder = nullptr;
    QListWidget* m_partsList = nullptr;
    QLineEdit* m_days = nullptr;
    std::vector<std::string> m_partTitles;
    QComboBox* m_layout = nullptr;
    bool m_closeRequested = false;
    bool m_followsScreen = false;
};

} // namespace kv
