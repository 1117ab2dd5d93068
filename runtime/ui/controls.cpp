/*
 * Implements the concrete controls, each both a Qt widget and a Control: buttons, static text,
 * single-line and masked edits, drop-down lists, check boxes, radio buttons, group boxes,
 * pictures, user objects and tab controls. Properties are getter/setter pairs over the widget or a
 * stored value; setters that change pictures or tab labels redraw through an update method. Each
 * event is declared by name with its default handler, and Qt signals from the user call
 * `TriggerEvent`, while code-driven changes are mostly made under signal blockers so they raise no
 * events. Item positions are 1-based in the list APIs. User-object and tab-page constructor events
 * run once each, from `run_constructors` when a window opens or from `page_shown` when a deferred
 * page first appears.
 */
#include "runtime/ui/controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>

#include "runtime/dw/format/edit_mask.h"
#include "runtime/dw/render/font.h"
#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/mask_input.h"
#include "runtime/ui/stock.h"
#include "runtime/value/units.h"

namespace rt {

namespace {

// Turns a QString into a String through its UTF-8 bytes.
String rs(const QString& s) {
    return String(s.toStdString());
}

}  // namespace

// ---- buttons ----

CommandButton::CommandButton(Container* parent, std::string name)
    : QPushButton(nullptr),
      ButtonBase(this, parent, std::move(name)),
      Text([this] { return rs(text()); }, [this](const String& s) { setText(qs(s)); }) {
    // Keeps the button from becoming a default button, which Enter would press, when it takes the
    // focus.
    setAutoDefault(false);
    // The event is declared under its name with its default handler, and the Qt signal raises it
    // by name through TriggerEvent.
    declare_event("clicked", [this] { return clicked(); });
    QObject::connect(this, &QPushButton::clicked, [this] { TriggerEvent("clicked"); });
}

void CommandButton::click_now() {
    // `click` emits `clicked`, so the clicked event runs before this returns.
    QPushButton::click();
}

PictureButton::PictureButton(Container* parent, std::string name)
    : QPushButton(nullptr),
      ButtonBase(this, parent, std::move(name)),
      Text([this] { return rs(text()); }, [this](const String& s) { setText(qs(s)); }),
      PictureName([this] { return picture_; },
                  [this](const String& s) {
                      picture_ = s;
                      update_picture();
                  }),
      DisabledName([this] { return disabled_; },
                   [this](const String& s) {
                       disabled_ = s;
                       update_picture();
                   }),
      OriginalSize([this] { return original_; },
                   [this](const bool& b) {
                       original_ = b;
                       update_picture();
                   }) {
    setAutoDefault(false);
    declare_event("clicked", [this] { return clicked(); });
    QObject::connect(this, &QPushButton::clicked, [this] { TriggerEvent("clicked"); });
}

void PictureButton::click_now() {
    QPushButton::click();
}

void PictureButton::changeEvent(QEvent* e) {
    QPushButton::changeEvent(e);
    // Enabling or disabling switches between the normal and the disabled picture.
    if (e->type() == QEvent::EnabledChange) update_picture();
}

void PictureButton::resizeEvent(QResizeEvent* e) {
    QPushButton::resizeEvent(e);
    // The icon size follows the button's size unless the picture is shown at its original size.
    update_picture();
}

void PictureButton::update_picture() {
    Window* w = parent_window();
    // With no window there is no context to resolve the picture against, so the icon stays empty
    // until a later update, such as a resize or enable change, finds one.
    if (!w || picture_.str().empty()) {
        setIcon(QIcon());
        return;
    }
    QPixmap pm;
    // The disabled picture is used only when the button is disabled and such a picture is named; a
    // disabled button without one shows its normal picture in Qt's disabled rendering.
    if (!isEnabled() && !disabled_.str().empty())
        pm = picture_pixmap(disabled_.str(), w->context());
    else
        pm = picture_pixmap(picture_.str(), w->context());
    QIcon icon(pm);
    if (!isEnabled() && disabled_.str().empty()) icon = QIcon(icon.pixmap(pm.size(), QIcon::Disabled));
    setIcon(icon);
    if (original_)
        setIconSize(pm.size());
    else
        setIconSize(QSize(std::max(8, width() - 6), std::max(8, height() - 6)).boundedTo(pm.size() * 2));
}

// ---- static text ----

StaticText::StaticText(Container* parent, std::string name)
    : QLabel(nullptr),
      Control(this, parent, std::move(name)),
      Text([this] { return text_; },
           [this](const String& s) {
               // The text is stored as given, so the getter returns it unchanged whatever is
               // drawn.
               text_ = s;
               // The label is its own buddy so that QLabel draws "&x" as an underlined x and
               // "&&" as "&" and takes Alt+x; event() hands the focus on to the control labelled.
               setBuddy(wingdings() ? nullptr : this);
               if (!wingdings()) {
                   setText(qs(s));
                   return;
               }
               // Symbol texts are single bytes (char(241)); a UTF-8 text is taken as it is.
               QString t = qs(s);
               // When UTF-8 decoding fails, the bytes are reread one character per byte, so each
               // symbol code reaches symbol_text unchanged.
               if (t.contains(QChar::ReplacementCharacter))
                   t = QString::fromLatin1(s.str().data(), static_cast<qsizetype>(s.str().size()));
               setText(dw::symbol_text(t));
           }) {
    declare_event("clicked", [this] { return clicked(); });
}

void StaticText::set_alignment(Align a) {
    // Text is always centered vertically; anything other than Center or Right aligns left.
    setAlignment((a == Align::Center  ? Qt::AlignHCenter
                  : a == Align::Right ? Qt::AlignRight
                                      : Qt::AlignLeft) |
                 Qt::AlignVCenter);
}

bool StaticText::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut) {
        // The shortcut is consumed even when no control follows the label.
        if (QWidget* to = labelled_control(this)) to->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QLabel::event(e);
}

void StaticText::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    // Only a left press raises clicked, after QLabel's own handling.
    if (e->button() == Qt::LeftButton) TriggerEvent("clicked");
}

// ---- single-line edit ----

SingleLineEdit::SingleLineEdit(Container* parent, std::string name)
    : QLineEdit(nullptr),
      Control(this, parent, std::move(name)),
      Text([this] { return rs(text()); }, [this](const String& s) { setText(qs(s)); }),
      Limit([this] { return maxLength() >= 32767 ? 0L : static_cast<long>(maxLength()); },
            [this](const long& n) { setMaxLength(n > 0 ? static_cast<int>(n) : 32767); }),
      DisplayOnly([this] { return isReadOnly(); }, [this](const bool& b) { setReadOnly(b); }) {
    declare_event("modified", [this] { return modified(); });
    QObject::connect(this, &QLineEdit::editingFinished, [this] {
        // `isModified` is set only by user edits, not by setText, and is cleared here, so leaving
        // the field again without editing raises nothing.
        if (isModified()) {
            setModified(false);
            TriggerEvent("modified");
        }
    });
}

// ---- edit mask ----

EditMask::EditMask(Container* parent, std::string name)
    : QAbstractSpinBox(nullptr),
      Control(this, parent, std::move(name)),
      Text(
          [this] {
              // An empty date or time reads as an empty text, not as its template.
              if (is_template() && lineEdit()->text() == qs(editor_->mask().blank_text())) return String("");
              return rs(lineEdit()->text());
          },
          [this](const String& s) {
              // The raw text goes in first; templates then rebuild the displayed text from the
              // editor.
              lineEdit()->setText(qs(s));
              // A date or time shows what its template makes of the text.
              if (is_template()) {
                  editor_->resume(s.str());
                  lineEdit()->setText(qs(editor_->text()));
              }
          }),
      Mask([this] { return mask_; },
           [this](const String& s) {
               // The text is read under the old mask and written back after the editor is
               // replaced, so it is reshaped by the new mask. A mask of no known type leaves no
               // editor, and then keys and pastes pass unchecked.
               const String text = Text();
               mask_ = s;
               editor_.reset();
               if (auto m = mask_model()) editor_.emplace(std::move(*m));
               Text = text;
           }),
      Spin([this] { return buttonSymbols() != QAbstractSpinBox::NoButtons; },
           [this](const bool& b) {
               setButtonSymbols(b ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
           }) {
    // A new box shows no spin arrows until Spin is set.
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    declare_event("modified", [this] { return modified(); });
    // Unlike SingleLineEdit, this raises modified on every editingFinished, whether or not the
    // text changed.
    QObject::connect(this, &QAbstractSpinBox::editingFinished, [this] { TriggerEvent("modified"); });
}

void EditMask::keyPressEvent(QKeyEvent* e) {
    // A custom check or the absence of a mask leaves keys to the plain spin box.
    if (!editor_ || mask_check_) {
        QAbstractSpinBox::keyPressEvent(e);
        return;
    }
    const MaskKey k = mask_key(*editor_, *lineEdit(), e->key(), e->modifiers(), e->text());
    if (!k.handled) {
        QAbstractSpinBox::keyPressEvent(e);
        return;
    }
    // An accepted event does not travel on to the parent widget.
    e->accept();
    // Typing that fills the mask passes the focus on, when the box auto-skips.
    if (k.typed && AutoSkip && editor_->full()) focusNextChild();
}

void EditMask::set_spin_range(const std::string& range) {
    // The range is "lo~hi". Each side is parsed on its own and an unparsable side leaves that
    // bound open: "1~ 10" gives 1 and 10, "~5" only a maximum of 5, and no tilde clears both.
    const auto tilde = range.find('~');
    spin_min.reset();
    spin_max.reset();
    if (tilde == std::string::npos) return;
    bool ok1 = false, ok2 = false;
    const double lo = QString::fromStdString(range.substr(0, tilde)).trimmed().toDouble(&ok1);
    const double hi = QString::fromStdString(range.substr(tilde + 1)).trimmed().toDouble(&ok2);
    if (ok1) spin_min = lo;
    if (ok2) spin_max = hi;
}

QAbstractSpinBox::StepEnabled EditMask::stepEnabled() const {
    if (!Spin) return StepNone;
    // Both directions stay enabled even at a bound; stepBy clamps the value instead.
    return StepUpEnabled | StepDownEnabled;
}

void EditMask::stepBy(int steps) {
    if (!Spin) return;
    bool ok = false;
    double v = lineEdit()->text().trimmed().toDouble(&ok);
    // Text that is not a number jumps to the minimum, or 0, instead of stepping. Text 7 with
    // increment 2 stepped by -1 gives 5, then clamped to the range.
    if (!ok)
        v = spin_min.value_or(0);
    else
        v += steps * SpinIncrement;
    if (spin_min && v < *spin_min) v = *spin_min;
    if (spin_max && v > *spin_max) v = *spin_max;
    lineEdit()->setText(QString::number(v));
    // Modified is raised directly, because setting the line edit's text does not pass through
    // editingFinished.
    TriggerEvent("modified");
}

std::optional<dw::EditMask> EditMask::mask_model() const {
    const auto type = dw::EditMask::type_of(mask_.str());
    return type ? dw::EditMask::parse(mask_.str(), *type) : std::nullopt;
}

QValidator::State EditMask::validate(QString& input, int&) const {
    // A custom check replaces the mask test. Either way, the whole text is accepted or rejected;
    // Intermediate is never returned.
    if (mask_check_) return mask_check_(input) ? QValidator::Acceptable : QValidator::Invalid;
    // What reaches the line edit past the keys (a paste) is held to what the mask could have typed.
    if (!editor_) return QValidator::Acceptable;
    return editor_->mask().fits(input.toStdString()) ? QValidator::Acceptable : QValidator::Invalid;
}

// ---- drop-down lists ----

DropDownListBox::DropDownListBox(Container* parent, std::string name)
    : QComboBox(nullptr),
      Control(this, parent, std::move(name)),
      Text(
          [this] {
              // A non-editable list with no selection reads the placeholder, which set_text uses
              // to hold a value not in the list.
              if (isEditable()) return rs(lineEdit()->text());
              return currentIndex() >= 0 ? rs(currentText()) : rs(placeholderText());
          },
          [this](const String& s) { set_text(s); }),
      AllowEdit([this] { return isEditable(); }, [this](const bool& b) { setEditable(b); }) {
    setMaxVisibleItems(12);
    // The event gets the 1-based selected row, 0 when nothing is selected.
    declare_event("selectionchanged", [this] { return selectionchanged(currentIndex() + 1); });
    // `activated` comes from the user's choice only, never from code. The choice runs the event
    // by name, so a script the window wrote on this list runs too.
    QObject::connect(this, &QComboBox::activated, [this](int) {
        // A choice by the user replaces any value that was held as placeholder.
        setPlaceholderText(QString());
        TriggerEvent("selectionchanged");
    });
}

void DropDownListBox::set_text(const String& s) {
    // Blocking signals keeps code-driven selection changes from raising any events.
    const QSignalBlocker block(this);
    const QString t = qs(s);
    int i = findText(t, Qt::MatchExactly);
    // Exact match first; with select_by_prefix, a case-sensitive prefix match, skipped for empty
    // text. With "Apple" and "Apricot" listed, "Ap" selects "Apple".
    if (i < 0 && select_by_prefix && !t.isEmpty())
        i = findText(t, Qt::MatchStartsWith | Qt::MatchCaseSensitive);
    if (isEditable()) {
        if (i >= 0) setCurrentIndex(i);
        // An editable list shows the given text whether or not it matched an item.
        lineEdit()->setText(t);
        return;
    }
    setCurrentIndex(i);
    // With no match, the selection is cleared and the text is shown, and read back, as the
    // placeholder.
    setPlaceholderText(i >= 0 ? QString() : t);
}

int DropDownListBox::AddItem(const String& item) {
    const QSignalBlocker block(this);
    const int keep = currentIndex();
    addItem(qs(item));
    // A sorted list is resorted after each add, so the returned position is looked up by text,
    // giving the first item with that text.
    if (Sorted) model()->sort(0);
    // The first item added to an empty list would become selected; a list shows no selection
    // until one is made.
    if (keep < 0) setCurrentIndex(-1);
    return findText(qs(item)) + 1;
}

int DropDownListBox::InsertItem(const String& item, int index) {
    const QSignalBlocker block(this);
    const int keep = currentIndex();
    // The index is 1-based; 0 or less inserts at the front. The return is the index asked for,
    // raised to 1.
    insertItem(std::max(0, index - 1), qs(item));
    if (keep < 0) setCurrentIndex(-1);
    return std::max(1, index);
}

int DropDownListBox::DeleteItem(int index) {
    // An out-of-range index returns -1; otherwise the result is the new count.
    if (index < 1 || index > count()) return -1;
    const QSignalBlocker block(this);
    removeItem(index - 1);
    return count();
}

int DropDownListBox::Reset() {
    const QSignalBlocker block(this);
    clear();
    // The placeholder is cleared too, so Text reads empty afterwards.
    setPlaceholderText(QString());
    return 1;
}

int DropDownListBox::SelectItem(const String& item, int start) {
    if (item.is_null()) return -1;
    const QString t = qs(item);
    // `start` counts items to skip: with start 2 the search begins at the third item. Only exact
    // text matches; no match returns 0.
    for (int i = std::max(0, start); i < count(); ++i) {
        if (itemText(i) == t) {
            SelectItem(i + 1);
            return i + 1;
        }
    }
    return 0;
}

int DropDownListBox::SelectItem(int index) {
    // Index 0 is accepted and clears the selection.
    if (index < 0 || index > count()) return -1;
    const QSignalBlocker block(this);
    setCurrentIndex(index - 1);
    setPlaceholderText(QString());
    return index;
}

int DropDownListBox::FindItem(const String& text, int start) const {
    if (text.is_null()) return -1;
    const QString t = qs(text);
    for (int i = std::max(0, start); i < count(); ++i)
        if (itemText(i).startsWith(t)) return i + 1;
    return -1;
}

String DropDownListBox::text_of(int index) const {
    if (index < 1 || index > count()) return String("");
    return rs(itemText(index - 1));
}

int DropDownPictureListBox::AddPicture(const String& name) {
    Window* w = parent_window();
    // Pictures resolve against the window's context once the list is on a window, else as stock
    // names; the result is the picture's 1-based number.
    pictures_.push_back(w ? picture_icon(name.str(), w->context()) : stock_icon(name.str()));
    return static_cast<int>(pictures_.size());
}

int DropDownPictureListBox::AddItem(const String& item, int picture_index) {
    const int i = DropDownListBox::AddItem(item);
    // A picture number outside the added pictures leaves the item without an icon; in a sorted
    // list the icon goes to the row the item was sorted into.
    if (picture_index >= 1 && picture_index <= static_cast<int>(pictures_.size()))
        setItemIcon(i - 1, pictures_[static_cast<size_t>(picture_index - 1)]);
    return i;
}

// ---- check box, radio button, group box ----

CheckBox::CheckBox(Container* parent, std::string name)
    : QCheckBox(nullptr),
      Control(this, parent, std::move(name)),
      Text([this] { return rs(text()); }, [this](const String& s) { setText(qs(s)); }),
      Checked([this] { return isChecked(); },
              [this](const bool& b) {
                  // Setting Checked from code emits no toggled signal; clicked comes only from the
                  // user.
                  const QSignalBlocker block(this);
                  setChecked(b);
              }) {
    declare_event("clicked", [this] { return clicked(); });
    QObject::connect(this, &QCheckBox::clicked, [this] { TriggerEvent("clicked"); });
}

RadioButton::RadioButton(Container* parent, std::string name)
    : QRadioButton(nullptr),
      Control(this, parent, std::move(name)),
      Text([this] { return rs(text()); }, [this](const String& s) { setText(qs(s)); }),
      Checked([this] { return isChecked(); },
              [this](const bool& b) {
                  const QSignalBlocker block(this);
                  setChecked(b);
                  if (b) uncheck_group();
              }) {
    // Qt would make buttons exclusive by their parent widget, but every radio button is a child of
    // the container's client area, not of a group box, so exclusivity is done in uncheck_group.
    setAutoExclusive(false);
    declare_event("clicked", [this] { return clicked(); });
    QObject::connect(this, &QRadioButton::clicked, [this] {
        // With auto-exclusion off, a click on a checked button would uncheck it; this keeps it
        // checked.
        setChecked(true);
        uncheck_group();
        TriggerEvent("clicked");
    });
}

void RadioButton::uncheck_group() {
    Container* c = Parent();
    if (!c) return;
    // A button's group is the first GroupBox among its container's controls whose rectangle
    // contains the button's center; buttons outside every group box form one group together.
    auto enclosing = [c](const QWidget* w) -> const QWidget* {
        for (Control* ctl : c->controls())
            if (auto* g = dynamic_cast<GroupBox*>(ctl); g && g->geometry().contains(w->geometry().center()))
                return g;
        return nullptr;
    };
    const QWidget* mine = enclosing(this);
    for (Control* ctl : c->controls()) {
        auto* r = dynamic_cast<RadioButton*>(ctl);
        if (!r || r == this || enclosing(r) != mine) continue;
        const QSignalBlocker block(r);
        r->setChecked(false);
    }
}

GroupBox::GroupBox(Container* parent, std::string name)
    : QGroupBox(nullptr),
      Control(this, parent, std::move(name)),
      Text([this] { return rs(title()); }, [this](const String& s) { setTitle(qs(s)); }) {
    // Lowered beneath its siblings so controls placed over the box stay visible and clickable.
    lower();
}

// ---- picture ----

Picture::Picture(Container* parent, std::string name)
    : QLabel(nullptr),
      Control(this, parent, std::move(name)),
      PictureName([this] { return name_; },
                  [this](const String& s) {
                      name_ = s;
                      update_picture();
                  }),
      OriginalSize([this] { return original_; },
                   [this](const bool& b) {
                       original_ = b;
                       update_picture();
                   }) {
    declare_event("clicked", [this] { return clicked(); });
}

void Picture::update_picture() {
    Window* w = parent_window();
    // The picture is cleared when the control is on no window or no picture is named.
    if (!w || name_.str().empty()) {
        clear();
        return;
    }
    const QPixmap pm = picture_pixmap(name_.str(), w->context());
    setPixmap(pm);
    setScaledContents(!original_);
    // Resizing bypasses the stored layout units, so Width and Height then read the picture's size.
    if (original_) QLabel::resize(pm.size());
}

void Picture::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) TriggerEvent("clicked");
}

// ---- user objects and tabs ----

UserObject::UserObject(Container* parent, std::string name)
    : QWidget(nullptr),
      Control(this, parent, std::move(name)),
      BackColor([this] { return back_; },
                [this](const long& c) {
                    back_ = c;
                    QPalette p = palette();
                    p.setColor(QPalette::Window, ui_color(c));
                    setPalette(p);
                    // Auto-fill is needed for the Window color to be painted behind the children.
                    setAutoFillBackground(true);
                }) {
    // Raised at most once, guarded by constructed_, from run_constructors or page_shown.
    declare_event("constructor", [this] { return constructor(); });
}

TabPage::TabPage(TabControl* tab, std::string name)
    : UserObject(tab, std::move(name)),
      Text([this] { return text_; },
           [this](const String& s) {
               text_ = s;
               update_tab();
           }),
      PictureName([this] { return picture_; },
                  [this](const String& s) {
                      picture_ = s;
                      update_tab();
                  }),
      TabTextColor([this] { return tab_color_; },
                   [this](const long& c) {
                       tab_color_ = c;
                       update_tab();
                   }),
      tab_(tab) {
    // The page was first put on the tab's client area as an ordinary control; add_page moves it
    // into the tab widget.
    tab_->add_page(this);
}

void TabPage::update_tab() {
    const int i = tab_->indexOf(this);
    // Does nothing until the page has been added to the tab widget.
    if (i < 0) return;
    tab_->setTabText(i, qs(text_));
    tab_->setTabToolTip(i, qs(PowerTipText.is_null() ? text_ : PowerTipText));
    // An empty picture name leaves any icon already on the tab.
    if (!picture_.str().empty())
        tab_->setTabIcon(i, parent_window() ? picture_icon(picture_.str(), parent_window()->context())
                                            : stock_icon(picture_.str()));
    tab_->tabBar()->setTabTextColor(i, ui_color(tab_color_));
}

TabControl::TabControl(Container* parent, std::string name)
    : QTabWidget(nullptr),
      Control(this, parent, std::move(name)),
      SelectedTab([this] { return static_cast<long>(currentIndex() + 1); },
                  [this](const long& i) { SelectTab(static_cast<int>(i)); }) {
    declare_event("selectionchanged",
                  [this] { return selectionchanged(previous_index_, currentIndex() + 1); });
    // last_index_ holds the 1-based page shown, 0 before any page exists. Moving from page 1 to
    // page 3 stores previous_index_ 1 and raises the event, which sees 1 and 3; the first change
    // from 0 raises nothing.
    QObject::connect(this, &QTabWidget::currentChanged, [this](int i) {
        const int old = last_index_;
        last_index_ = i + 1;
        // Builds the newly shown page on its first showing.
        page_shown(i);
        if (old != 0 && old != i + 1) {
            previous_index_ = old;
            TriggerEvent("selectionchanged");
        }
    });
}

void TabControl::add_page(TabPage* p) {
    // The page widget was placed on the tab's own client by Control; the tab widget takes it.
    const QSignalBlocker block(this);
    pages_.push_back(p);
    addTab(p, QString());
    if (last_index_ == 0) last_index_ = 1;
}

int TabControl::SelectTab(int index) {
    if (index < 1 || index > count()) return -1;
    setCurrentIndex(index - 1);
    // Called explicitly because selecting the page already shown emits no currentChanged; a page
    // already built is not built again.
    page_shown(index - 1);
    return 1;
}

void TabControl::page_shown(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    Window* w = parent_window();
    // Before the window has opened, constructors wait for run_constructors.
    if (!w || !w->is_open()) return;
    TabPage* p = pages_[static_cast<size_t>(index)];
    // A page's own constructor runs before those of the controls inside it.
    if (!p->constructed_) {
        p->constructed_ = true;
        p->TriggerEvent("constructor");
        run_constructors(p);
    }
}

void run_constructors(Container* c) {
    for (Control* ctl : c->controls()) {
        if (auto* tab = dynamic_cast<TabControl*>(ctl)) {
            for (size_t i = 0; i < tab->pages().size(); ++i) {
                TabPage* p = tab->pages()[i];
                const bool shown = static_cast<int>(i) == tab->currentIndex();
                // With CreateOnDemand, pages not shown are skipped; page_shown builds each one
                // when it first appears.
                if (tab->CreateOnDemand && !shown) continue;
                if (!p->constructed_) {
                    p->constructed_ = true;
                    p->TriggerEvent("constructor");
                }
                // Descends even into pages built earlier, so inner controls not yet built get
                // their constructors.
                run_constructors(p);
            }
            continue;
        }
        if (auto* uo = dynamic_cast<UserObject*>(ctl)) {
            if (!uo->constructed_) {
                uo->constructed_ = true;
                uo->TriggerEvent("constructor");
            }
            run_constructors(uo);
            continue;
        }
        // DataWindow controls are built on every pass that reaches them.
        if (auto* dw = dynamic_cast<DataWindowControl*>(ctl)) dw->construct();
    }
}

}  // namespace rt
