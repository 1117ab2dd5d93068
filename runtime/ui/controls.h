// The standard controls. Each class is its Qt widget and an rt::Control. Events are virtual
// members declared by name; an instance script is added with extend_event() and runs after the
// class's script (the ancestor's click first).
#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/dw/format/edit_mask.h"
#include "runtime/ui/control.h"
#include "runtime/ui/window.h"

namespace rt {

// Command and picture buttons: Default is clicked by Enter, Cancel by Esc.
class ButtonBase : public Control {
public:
    using Control::Control;
    bool Default = false;
    bool Cancel = false;
    // A click as if by the user: runs the clicked event.
    virtual void click_now() = 0;
    void click() { click_now(); }
    virtual long clicked() { return 0; }
};

class CommandButton : public QPushButton, public ButtonBase {
public:
    static constexpr std::string_view rt_class = "commandbutton";
    CommandButton(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    using ButtonBase::click;
    using ButtonBase::clicked;
    Prop<String> Text;
    void click_now() override;
};

class PictureButton : public QPushButton, public ButtonBase {
public:
    static constexpr std::string_view rt_class = "picturebutton";
    PictureButton(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    using ButtonBase::click;
    using ButtonBase::clicked;
    Prop<String> Text;
    Prop<String> PictureName;   // shown while enabled
    Prop<String> DisabledName;  // shown while disabled; empty: the picture greyed
    Prop<bool> OriginalSize;    // the picture at its own size, else fitted to the button
    void click_now() override;

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void update_picture();
    String picture_, disabled_;
    bool original_ = false;
};

class StaticText : public QLabel, public Control {
public:
    static constexpr std::string_view rt_class = "statictext";
    StaticText(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    Prop<String> Text;
    enum class Align { Left, Center, Right };
    void set_alignment(Align a);
    virtual long clicked() { return 0; }

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    String text_;
};

class SingleLineEdit : public QLineEdit, public Control {
public:
    static constexpr std::string_view rt_class = "singlelineedit";
    SingleLineEdit(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    Prop<String> Text;
    Prop<long> Limit;  // characters; 0: no limit
    bool AutoHScroll = true;
    Prop<bool> DisplayOnly;
    virtual long modified() { return 0; }
};

// A masked edit. Keys go through the same mask editor as a DataWindow cell's edit mask: a date or
// time shows its template ("    -  -  " while empty, when Text reads ""), a number takes the digits
// its mask has room for. A text assigned to a number mask stands as it is. set_mask_check() gives
// a check of its own instead, applied to every change of the text.
class EditMask : public QAbstractSpinBox, public Control {
public:
    static constexpr std::string_view rt_class = "editmask";
    EditMask(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    Prop<String> Text;
    Prop<String> Mask;
    Prop<bool> Spin;  // spin buttons step the value by SpinIncrement within the range
    // "min~max" as the designer writes it, e.g. "68~168".
    void set_spin_range(const std::string& range);
    double SpinIncrement = 1;
    std::optional<double> spin_min, spin_max;
    // Typing that fills the mask passes the focus on to the next control.
    bool AutoSkip = false;
    // Answers whether a text fits the mask (the display-format engine's edit-mask model).
    void set_mask_check(std::function<bool(const QString&)> check) { mask_check_ = std::move(check); }
    virtual long modified() { return 0; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The mask as the display-format engine reads it; nullopt for a text that is no mask.
    std::optional<dw::EditMask> mask_model() const;
    bool is_template() const { return editor_ && editor_->mask().type() != dw::MaskType::Number; }

    String mask_;
    std::function<bool(const QString&)> mask_check_;
    std::optional<dw::MaskEditor> editor_;  // the mask's editing state; none without a mask
};

class DropDownListBox : public QComboBox, public Control {
public:
    static constexpr std::string_view rt_class = "dropdownlistbox";
    DropDownListBox(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }

    // Indexes count from 1; 0 or -1 answer "none" / failure as the scripts expect.
    int AddItem(const String& item);
    int InsertItem(const String& item, int index);
    int DeleteItem(int index);
    int Reset();
    // Selects the first item equal to `item`, searching from `start` (1-based); returns its
    // index, or 0 (selection unchanged) when there is none.
    int SelectItem(const String& item, int start = 0);
    // Selects by index; 0 clears the selection. Returns the index, or -1 when out of range.
    int SelectItem(int index);
    // The first item beginning with `text`, after index `start`; -1 when none.
    int FindItem(const String& text, int start = 0) const;
    String text_of(int index) const;
    int TotalItems() const { return count(); }

    // The shown text. Set by code it may be any value, also one that is no item (a partial
    // value): then no item is selected and the text shows as typed. Code never fires
    // selectionchanged; only the user's choice does.
    Prop<String> Text;
    Prop<bool> AllowEdit;
    bool Sorted = false;
    // For a list whose items begin with a code (a paper list): a text set by code that equals no
    // item selects the first item that begins with it, so "9" or "9  " selects "9   A4 …" and
    // reads back as that item. An empty text still selects nothing.
    bool select_by_prefix = false;

    virtual long selectionchanged(int index) {
        (void)index;
        return 0;
    }

private:
    void set_text(const String& s);
};

class DropDownPictureListBox : public DropDownListBox {
public:
    static constexpr std::string_view rt_class = "dropdownpicturelistbox";
    using DropDownListBox::DropDownListBox;
    std::string_view ClassName() const override { return rt_class; }
    // Adds a picture (stock name or file) to the list's pictures; returns its index from 1.
    int AddPicture(const String& name);
    int AddItem(const String& item, int picture_index);

private:
    std::vector<QIcon> pictures_;
};

class CheckBox : public QCheckBox, public Control {
public:
    static constexpr std::string_view rt_class = "checkbox";
    CheckBox(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    Prop<String> Text;
    Prop<bool> Checked;
    virtual long clicked() { return 0; }
};

// Radio buttons form one group per group box that encloses them (by position), and one group
// of those outside any group box, within the same container.
class RadioButton : public QRadioButton, public Control {
public:
    static constexpr std::string_view rt_class = "radiobutton";
    RadioButton(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    Prop<String> Text;
    Prop<bool> Checked;
    virtual long clicked() { return 0; }

private:
    void uncheck_group();
};

class GroupBox : public QGroupBox, public Control {
public:
    static constexpr std::string_view rt_class = "groupbox";
    GroupBox(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    Prop<String> Text;
};

class Picture : public QLabel, public Control {
public:
    static constexpr std::string_view rt_class = "picture";
    Picture(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    // A file by path (any format Qt reads) or a stock name.
    Prop<String> PictureName;
    Prop<bool> OriginalSize;
    virtual long clicked() { return 0; }

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void update_picture();
    String name_;
    bool original_ = false;
};

// A custom visual user object: a container with controls of its own and events by name. Its
// `constructor` runs once, after its window's create (or, on a tab page created on demand,
// when the page is first shown).
class UserObject : public QWidget, public Control, public Container {
public:
    static constexpr std::string_view rt_class = "userobject";
    UserObject(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    QWidget* client_area() override { return this; }
    Window* window_of() override { return parent_window(); }
    virtual long constructor() { return 0; }
    Prop<long> BackColor;
    bool constructed() const { return constructed_; }

private:
    friend void run_constructors(Container* c);
    friend class TabControl;
    long back_ = -1;
    bool constructed_ = false;
};

class TabControl;

// A page of a tab control; its constructor runs when the page is first shown if the tab control
// creates pages on demand. Properties set on the page's controls before that are kept.
class TabPage : public UserObject {
public:
    TabPage(TabControl* tab, std::string name);
    Prop<String> Text;
    Prop<String> PictureName;
    Prop<long> TabTextColor;
    String PowerTipText;
    TabControl* tab_control() const { return tab_; }

private:
    friend class TabControl;
    void update_tab();
    TabControl* tab_;
    String text_, picture_;
    long tab_color_ = 0;
};

class TabControl : public QTabWidget, public Control, public Container {
public:
    static constexpr std::string_view rt_class = "tab";
    TabControl(Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }
    QWidget* client_area() override { return this; }
    Window* window_of() override { return parent_window(); }
    bool CreateOnDemand = false;
    // Selected page, counted from 1.
    Prop<long> SelectedTab;
    int SelectTab(int index);
    const std::vector<TabPage*>& pages() const { return pages_; }
    virtual long selectionchanged(int oldindex, int newindex) {
        (void)oldindex;
        (void)newindex;
        return 0;
    }

private:
    friend class TabPage;
    void add_page(TabPage* p);
    void page_shown(int index);
    std::vector<TabPage*> pages_;
    int last_index_ = 0;
    int previous_index_ = 0;  // the page left by the latest change, for selectionchanged
};

// Runs the `constructor` events of the user objects, tab pages and DataWindow controls under `c`
// that have not run yet, skipping pages of tab controls that create pages on demand until they
// are shown.
void run_constructors(Container* c);

}  // namespace rt
