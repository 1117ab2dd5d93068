#include "runtime/ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <utility>

#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/job_guard.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

std::vector<QMessageBox::StandardButton> buttons_of(Buttons b) {
    switch (b) {
        case Buttons::OK: return {QMessageBox::Ok};
        case Buttons::OKCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
        case Buttons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
        case Buttons::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        case Buttons::RetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
        case Buttons::AbortRetryIgnore: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    }
    return {QMessageBox::Ok};
}

// "Text files (*.txt),*.txt,HTML,*.htm;*.html" → "Text files (*.txt);;HTML (*.htm *.html)". The
// pattern after each description is what filters, written the way the Qt dialog reads it (in
// parentheses, blank-separated); a pattern already in the description is replaced by it.
QString qt_filter(const std::string& filter) {
    const QStringList parts = qs(filter).split(QLatin1Char(','));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        if (label.endsWith(QLatin1Char(')')) && label.contains(QLatin1Char('(')))
            label = label.left(label.lastIndexOf(QLatin1Char('('))).trimmed();
        QString pattern = parts[i + 1].trimmed();
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << label + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<FileChoice> choice_of(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return FileChoice{path.toStdString(), QFileInfo(path).fileName().toStdString()};
}

}  // namespace

int title_width(const QWidget& box, const std::string& title) {
    // The title bar's font is the window system's; the application font stands in for it, with
    // room for the window icon and the close, minimise and maximise buttons.
    constexpr int kTitleBarExtras = 180;
    return QFontMetrics(box.font()).horizontalAdvance(qs(title)) + kTitleBarExtras;
}

namespace {

MenuItem* item_of_action(MenuItem& menu, QAction* a) {
    if (!a) return nullptr;
    for (MenuItem* c : menu.Item()) {
        if (c->action() == a) return c;
        if (MenuItem* f = item_of_action(*c, a)) return f;
    }
    return nullptr;
}

}  // namespace

// ---- the owner of a dialog ----

namespace {

QPointer<Window>& scoped_owner() {
    static QPointer<Window> owner;
    return owner;
}

// The dialog calls under way (a DialogOwner each).
int& dialog_calls() {
    static int calls = 0;
    return calls;
}

}  // namespace

DialogOwnerScope::DialogOwnerScope(Window& owner) : previous_(scoped_owner()) {
    scoped_owner() = &owner;
}

DialogOwnerScope::~DialogOwnerScope() {
    scoped_owner() = previous_;
}

DialogOwner::DialogOwner() {
    ++dialog_calls();
    if (Window* named = scoped_owner(); named && named->is_open()) {
        owner_ = named;
        // Where its window would give the focus when active again: that widget up to the owner.
        QWidget* f = named->window()->focusWidget();
        if (f && named->isAncestorOf(f))
            for (; f && f != named; f = f->parentWidget()) focus_chain_.emplace_back(f);
        focus_chain_.emplace_back(named);
        return;
    }
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        focus_chain_.emplace_back(w);
        if (auto* rw = dynamic_cast<Window*>(w)) {
            owner_ = rw;
            break;
        }
    }
    if (owner_) return;
    focus_chain_.clear();
    // Nothing has the focus: the active sheet of the active frame, or the active window itself.
    QWidget* active = QApplication::activeWindow();
    if (auto* frame = dynamic_cast<Frame*>(active)) {
        Window* sheet = frame->GetActiveSheet();
        owner_ = sheet ? sheet : frame;
    } else if (auto* w = dynamic_cast<Window*>(active)) {
        owner_ = w;
    }
}

Window* DialogOwner::window() const {
    return owner_.data();
}

QWidget* DialogOwner::parent() const {
    if (owner_) return owner_->window();
    return QApplication::activeWindow();
}

namespace {

// The modal box on the screen that keeps the input from the top-level window `top` (every window
// but the box and those it parents is under it), or nullptr.
QWidget* modal_box_over(const QWidget* top) {
    QWidget* modal = QApplication::activeModalWidget();
    for (const QWidget* w = top; w; w = w->parentWidget())
        if (w == modal) return nullptr;
    return modal;
}

void hand_back(Window* owner, std::vector<QPointer<QWidget>> chain);

// A hand-back put off while a modal box stood over its window (the next message of the same event,
// say): the box stays the active window meanwhile, taking the keys and the click under way. Once
// the box has gone, the call that showed it has returned (its own owner took the activation back
// then, if it had one) and the boxes shown in its place have gone too, the window is active again
// with the focus where it was, or where the code that ran after the box put it. Not when something
// else has taken the activation by then, which keeps it: another window of the program made active
// (by the person, a job's box), or a hand-back carried out since the box went (the box's own
// owner's, which knows the later focus). One waits for each top-level window, the latest; it goes
// with its window.
class HandBackAfterBox final : public QObject {
public:
    static void wait(QWidget* box, Window* owner, const std::vector<QPointer<QWidget>>& chain) {
        QWidget* top = owner->window();
        for (const QPointer<HandBackAfterBox>& p : waiting())
            if (p && p->parent() == top) delete p.data();
        std::erase_if(waiting(), [](const QPointer<HandBackAfterBox>& p) { return !p; });
        waiting().emplace_back(new HandBackAfterBox(box, owner, chain));
    }
    // A hand-back is carried out now: those whose box has gone, with no other box left over their
    // window (a response window the box was raised from), have nothing left to do.
    static void superseded() {
        for (const QPointer<HandBackAfterBox>& p : std::exchange(waiting(), {})) {
            if (!p) continue;
            if (p->gone_ && !modal_box_over(p->owner_ ? p->owner_->window() : nullptr))
                delete p.data();
            else
                waiting().push_back(p);
        }
    }
    // A dialog call has returned: those whose box has gone look again.
    static void call_ended() {
        for (const QPointer<HandBackAfterBox>& p : waiting())
            if (p && p->gone_) p->look_again();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Compared by address alone: the box may be in its destructor already.
        if (o == watched_ && e->type() == QEvent::Hide) went();
        return false;
    }

private:
    HandBackAfterBox(QWidget* box, Window* owner, const std::vector<QPointer<QWidget>>& chain)
        : QObject(owner->window()), owner_(owner), chain_(chain) {
        watch(box);
    }

    static std::vector<QPointer<HandBackAfterBox>>& waiting() {
        static std::vector<QPointer<HandBackAfterBox>> all;
        return all;
    }

    void watch(QWidget* box) {
        if (box_) {
            box_->removeEventFilter(this);
            QObject::disconnect(box_, &QObject::destroyed, this, nullptr);
        }
        box_ = box;
        watched_ = box;
        gone_ = false;
        box->installEventFilter(this);
        QObject::connect(box, &QObject::destroyed, this, [this] { went(); });
    }

    void went() {
        if (gone_) return;
        gone_ = true;
        QWidget* top = owner_ ? owner_->window() : nullptr;
        focus_at_end_ = top ? top->focusWidget() : nullptr;
        look_again();
    }

    // From the event loop, once what runs now (the rest of the box's end) has run.
    void look_again() {
        if (looking_) return;
        looking_ = true;
        QTimer::singleShot(0, this, [this] {
            looking_ = false;
            check();
        });
    }

    void check() {
        QWidget* top = owner_ && owner_->is_open() ? owner_->window() : nullptr;
        if (!top) {
            forget();
            return;
        }
        if (QWidget* box = modal_box_over(top)) {  // one shown in its place: its end is awaited
            watch(box);
            return;
        }
        // The call that showed the box has not returned yet: its end looks again (call_ended).
        if (box_ && dialog_calls() > 0) return;
        QWidget* active = QApplication::activeWindow();
        if (active && active != top && active->isVisible()) {
            forget();
            return;
        }
        // Where the code that ran after the box put the focus comes first.
        std::vector<QPointer<QWidget>> chain = chain_;
        QWidget* placed = top->focusWidget();
        if (placed && placed != focus_at_end_ && owner_->isAncestorOf(placed))
            chain.insert(chain.begin(), QPointer<QWidget>(placed));
        const QPointer<Window> owner = owner_;
        // Nothing of this object is used afterwards: the hand-back may raise another dialog.
        forget();
        hand_back(owner, std::move(chain));
    }

    void forget() {
        std::erase_if(waiting(), [this](const QPointer<HandBackAfterBox>& p) { return !p || p == this; });
        deleteLater();
    }

    QPointer<Window> owner_;
    std::vector<QPointer<QWidget>> chain_;
    QPointer<QWidget> box_;
    const QObject* watched_ = nullptr;  // the box, whose events the filter looks at
    QPointer<QWidget> focus_at_end_;    // the window's focus widget as the box went
    bool gone_ = false;
    bool looking_ = false;
};

// Makes `owner` the active window (its frame's active sheet) and gives the focus to the first
// widget of `chain` that can still take it. While a modal box stands over it, this waits for the
// box's end (HandBackAfterBox).
void give_back(Window* owner, const std::vector<QPointer<QWidget>>& chain) {
    if (!owner || !owner->is_open()) return;
    if (QWidget* box = modal_box_over(owner->window())) {
        HandBackAfterBox::wait(box, owner, chain);
        return;
    }
    HandBackAfterBox::superseded();
    if (owner->is_sheet()) owner->bring_to_front();
    QWidget* top = owner->window();
    if (top && top->isVisible() && !top->isActiveWindow()) top->activateWindow();
    for (const QPointer<QWidget>& w : chain) {
        if (!w || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// With a window manager the top-level window becomes active again only some time after the
// dialog has gone, and the activation then hands the focus to whatever comes first in the frame
// (another sheet, even a minimised one). This gives it back once more, right after that
// activation, and then goes away (also when no activation comes within a few seconds).
//
// Where it goes back to: where the code that ran after the dialog put it, while the window was
// still inactive (a refused cell, the field a message pointed at), else where it was when the
// dialog opened. Giving it back may raise another dialog (a focus change accepts a pending edit)
// with its own event loop, in which this object is deleted: nothing of it is used afterwards.
class FocusReturn final : public QObject {
public:
    FocusReturn(QWidget* top, QPointer<Window> owner, std::vector<QPointer<QWidget>> chain)
        : QObject(top),
          top_(top),
          owner_(std::move(owner)),
          chain_(std::move(chain)),
          given_(top->focusWidget()) {
        top->installEventFilter(this);
        QTimer::singleShot(3000, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && !done_) {
            done_ = true;
            // Before the activation moves it: the widget the window holds the focus for now.
            QWidget* placed = top_ ? top_->focusWidget() : nullptr;
            if (placed && placed != given_ && owner_ && owner_->isAncestorOf(placed))
                chain_.insert(chain_.begin(), QPointer<QWidget>(placed));
            QTimer::singleShot(0, this, [this] {
                const QPointer<Window> owner = owner_;
                const std::vector<QPointer<QWidget>> chain = chain_;
                deleteLater();
                give_back(owner, chain);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> top_;
    QPointer<Window> owner_;
    std::vector<QPointer<QWidget>> chain_;
    QPointer<QWidget> given_;  // where the focus was given back when the dialog closed
    bool done_ = false;
};

// Gives the window back (give_back), and once more after the window system's activation when it
// has not come yet (FocusReturn).
void hand_back(Window* owner, std::vector<QPointer<QWidget>> chain) {
    if (!owner || !owner->is_open()) return;
    give_back(owner, chain);
    QWidget* top = owner->window();
    if (top && top->isVisible() && !top->isActiveWindow() && !modal_box_over(top))
        new FocusReturn(top, owner, std::move(chain));
}

}  // namespace

DialogOwner::~DialogOwner() {
    hand_back(owner_, focus_chain_);
    --dialog_calls();
    HandBackAfterBox::call_ended();
}

// ---- Qt ----

int QtDialogs::MessageBox(const std::string& title, const std::string& text, Icon icon, Buttons buttons,
                          int default_button) {
    const DialogOwner owner;
    const RunningEvent running(owner.window());
    QMessageBox box(owner.parent());
    box.setWindowTitle(qs(title));
    box.setText(qs(text));
    switch (icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::StopSign: box.setIcon(QMessageBox::Critical); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
    }
    const auto list = buttons_of(buttons);
    std::vector<QPushButton*> added;
    for (auto b : list) added.push_back(box.addButton(b));
    if (default_button >= 1 && default_button <= static_cast<int>(added.size()))
        box.setDefaultButton(added[static_cast<size_t>(default_button - 1)]);
    // A short text makes a narrow box, whose title bar then cuts even "提示" to "…": the box is made
    // wide enough for the whole title beside the title bar's icon and buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(title_width(box, title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    for (size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i]) return static_cast<int>(i) + 1;
    return static_cast<int>(added.size());  // closed by Esc: the last (cancelling) button
}

void QtDialogs::Beep(int times) {
    for (int i = 0; i < times; ++i) QApplication::beep();
}

namespace {

// A file dialog's title: the caller's, else the platform's word in the program's language.
QString file_dialog_title(const std::string& title, bool save) {
    if (!title.empty()) return qs(title);
    return save ? QStringLiteral("另存为") : QStringLiteral("打开");
}

}  // namespace

std::optional<FileChoice> QtDialogs::GetFileOpenName(const std::string& title, const std::string& filter,
                                                     const std::string& folder) {
    const DialogOwner owner;
    const RunningEvent running(owner.window());
    return choice_of(QFileDialog::getOpenFileName(owner.parent(), file_dialog_title(title, false), qs(folder),
                                                  qt_filter(filter)));
}

std::optional<FileChoice> QtDialogs::GetFileSaveName(const std::string& title, const std::string& filter,
                                                     const std::string& suggested) {
    const DialogOwner owner;
    const RunningEvent running(owner.window());
    return choice_of(QFileDialog::getSaveFileName(owner.parent(), file_dialog_title(title, true),
                                                  qs(suggested), qt_filter(filter)));
}

namespace {

class SilentJob final : public JobProgress {
public:
    bool step(int, int) override { return true; }
};

// How long the end of a job waits, at most, for the window system to uncover what its box
// covered (the window manager takes the box's frame away only after the box has gone).
constexpr int kUncoverWaitMs = 150;

// Ends `loop` once each of the program's windows under a box that went has been told by the
// window system to paint again.
class UncoverWatch final : public QObject {
public:
    UncoverWatch(const std::vector<QPointer<QWidget>>& below, QEventLoop& loop) : loop_(loop) {
        for (const QPointer<QWidget>& w : below)
            if (QWindow* h = w ? w->windowHandle() : nullptr) {
                waiting_.emplace_back(h);
                h->installEventFilter(this);
            }
    }
    bool done() const { return waiting_.empty(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Expose && e->type() != QEvent::Paint) return false;
        const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                     [o](const QPointer<QWindow>& h) { return h == o; });
        if (it == waiting_.end()) return false;
        waiting_.erase(it);
        o->removeEventFilter(this);
        if (waiting_.empty()) loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
    std::vector<QPointer<QWindow>> waiting_;
};

// How long a job with a known end goes before its box shows: a job done within it shows nothing.
constexpr std::chrono::milliseconds kJobQuietTime(500);

// The parent of a job's box: the modal box standing, else the active window. A box under another
// modal box's parent would be covered by it and its 取消 out of reach.
QWidget* job_box_parent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// The Qt service's display of a job: a JobBox. Its steps run every event; what the person does
// reaches the box alone (the job's guard). When the job ends the box leaves the screen at once,
// before the caller goes on (which may keep the program busy for a while): otherwise its picture
// stays where it was until the event loop runs again, since the window system leaves the area it
// uncovers to the windows under it to paint, and a click on its 取消 meanwhile lands on the window
// underneath.
class ProgressJob final : public JobProgress {
public:
    ProgressJob(const std::string& title, const std::string& text, int total, JobGuard& guard)
        : guard_(guard), title_(title), text_(text), total_(total), start_(std::chrono::steady_clock::now()) {
        make_box();
    }
    ~ProgressJob() override {
        take_off_screen();
        delete box_.data();
    }
    bool step(int done, int total) override {
        done_ = done;
        total_ = total;
        // Its window went with the box: a box of its own again, over the window active now.
        if (!box_) make_box();
        box_->set_progress(done, total);
        // No end known: shown at once (the caller waited before beginning). Once shown, it stays
        // until the job ends, whatever hid it.
        if (!box_->isVisible() &&
            (shown_ || total <= 0 || std::chrono::steady_clock::now() - start_ >= kJobQuietTime)) {
            shown_ = true;
            box_->show();
            box_->raise();
            box_->activateWindow();
        }
        QApplication::processEvents();
        cancelled_ = cancelled_ || (box_ && box_->cancelled());
        return !cancelled_;
    }
    void set_text(const std::string& text) override {
        text_ = text;
        if (box_) box_->set_text(text);
    }

private:
    // The box is a child of the window it stands over, which may be deleted before the job ends
    // (and the box with it): the box is held here by a weak pointer, deleted here when it is still
    // there, so that it is deleted once.
    void make_box() {
        box_ = new JobBox(title_, text_, job_box_parent());
        box_->set_progress(done_, total_);
        if (cancelled_) box_->cancel();
        guard_.admit(box_);
    }

    // Hides the box and has the program's windows under it paint that area again now. Under X11
    // the area is uncovered only once the window manager has taken the box's frame away, and
    // what is painted before lands under the frame: the windows first wait (briefly, taking no
    // input meanwhile) to be told that the window system has uncovered them. A desktop that
    // composes its windows needs nothing and tells nothing: there the wait runs its full length.
    void take_off_screen() {
        if (!box_ || !box_->isVisible()) return;
        const QRect area = box_->frameGeometry();
        box_->hide();
        std::vector<QPointer<QWidget>> below;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != box_.data() && w->isVisible() && w->frameGeometry().intersects(area))
                below.emplace_back(w);
        if (below.empty()) return;
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            QEventLoop loop;
            const UncoverWatch watch(below, loop);
            if (!watch.done()) {
                QTimer::singleShot(kUncoverWaitMs, &loop, &QEventLoop::quit);
                loop.exec(QEventLoop::ExcludeUserInputEvents);
            }
        }
        for (const QPointer<QWidget>& w : below)
            if (w && w->isVisible()) w->repaint(QRect(w->mapFromGlobal(area.topLeft()), area.size()));
    }

    JobGuard& guard_;
    std::string title_;
    std::string text_;
    int done_ = 0;
    int total_;
    QPointer<JobBox> box_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
    bool cancelled_ = false;
};

// A job's display and its guard: the display goes first (its box may let events run as it leaves
// the screen), then the guard, which hands the windows back.
class GuardedJob final : public JobProgress {
public:
    GuardedJob(std::unique_ptr<JobGuard> guard, std::unique_ptr<JobProgress> display)
        : guard_(std::move(guard)), display_(std::move(display)) {}
    ~GuardedJob() override { display_.reset(); }
    bool step(int done, int total) override { return display_->step(done, total); }
    void set_text(const std::string& text) override { display_->set_text(text); }

private:
    std::unique_ptr<JobGuard> guard_;
    std::unique_ptr<JobProgress> display_;
};

class ScriptedJob final : public JobProgress {
public:
    ScriptedJob(std::optional<int> cancel_after, std::function<void(int)> driver,
                std::function<void(const std::string&)> text, std::function<void(int)> done)
        : cancel_after_(cancel_after),
          driver_(std::move(driver)),
          text_(std::move(text)),
          done_(std::move(done)) {}
    ~ScriptedJob() override { done_(done_steps_); }
    bool step(int done, int) override {
        if (driver_) driver_(done);
        if (cancel_after_ && done >= *cancel_after_) return false;
        done_steps_ = done;
        return true;
    }
    void set_text(const std::string& text) override { text_(text); }

private:
    std::optional<int> cancel_after_;
    std::function<void(int)> driver_;
    std::function<void(const std::string&)> text_;
    std::function<void(int)> done_;
    int done_steps_ = 0;
};

}  // namespace

JobBox::JobBox(const std::string& title, const std::string& text, QWidget* parent)
    : QDialog(parent),
      label_(new QLabel(qs(text), this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(qs(title));
    label_->setWordWrap(true);
    bar_->setTextVisible(false);
    // Only a deliberate act cancels a job: a click on 取消, Esc or the close box. A key the person
    // meant for the window before it (Return, a space) must not end a print.
    cancel_->setAutoDefault(false);
    cancel_->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('x')) * 48);
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
}

void JobBox::set_text(const std::string& text) {
    label_->setText(qs(text));
}

QString JobBox::text() const {
    return label_->text();
}

void JobBox::set_progress(int done, int total) {
    if (total <= 0) {
        bar_->setRange(0, 0);
        return;
    }
    bar_->setRange(0, total);
    bar_->setValue(std::clamp(done, 0, total));
}

void JobBox::closeEvent(QCloseEvent* e) {
    // The box goes with its job, not before: closing it asks the job to stop.
    e->ignore();
    cancel();
}

void JobBox::reject() {
    cancel();
}

void JobBox::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    cancel_->setEnabled(false);
}

std::unique_ptr<JobProgress> Dialogs::begin_job(const std::string& title, const std::string& text,
                                                int total) {
    auto guard = std::make_unique<JobGuard>();
    std::unique_ptr<JobProgress> display = make_job(title, text, total, *guard);
    if (!display) display = std::make_unique<SilentJob>();
    return std::make_unique<GuardedJob>(std::move(guard), std::move(display));
}

std::unique_ptr<JobProgress> Dialogs::make_job(const std::string&, const std::string&, int, JobGuard&) {
    return std::make_unique<SilentJob>();
}

std::unique_ptr<JobProgress> QtDialogs::make_job(const std::string& title, const std::string& text, int total,
                                                 JobGuard& guard) {
    return std::make_unique<ProgressJob>(title, text, total, guard);
}

std::unique_ptr<JobProgress> ScriptedDialogs::make_job(const std::string& title, const std::string& text, int,
                                                       JobGuard&) {
    const std::size_t at = calls_.size();
    calls_.push_back({"job", title, text, Icon::None, Buttons::OK, 0, 0});
    auto cancel = std::exchange(cancel_job_after, std::nullopt);
    std::function<void(int)> driver;
    if (!job_drivers.empty()) {
        driver = std::move(job_drivers.front());
        job_drivers.pop_front();
    }
    return std::make_unique<ScriptedJob>(
        cancel, std::move(driver), [this, at](const std::string& shown) { calls_[at].text = shown; },
        [this, at](int done) { calls_[at].answer = done; });
}

bool QtDialogs::PrintDialog(PrintChoice& choice) {
    // A dialog of its own rather than the platform's: that one asks the print server for its
    // printers and the default one through a connection without a bound, which holds the window
    // for minutes when the server does not answer, and what it offers beyond pages and copies
    // would not be used.
    const DialogOwner owner;
    const RunningEvent running(owner.window());
    QDialog d(owner.parent());
    d.setWindowTitle(QStringLiteral("打印"));
    const int first = std::max(1, choice.min_page);
    const int last = std::max(first, choice.max_page);
    auto* all = new QRadioButton(QStringLiteral("全部(&A)"), &d);
    auto* range = new QRadioButton(QStringLiteral("页码范围(&G)"), &d);
    auto* from = new QSpinBox(&d);
    auto* to = new QSpinBox(&d);
    for (QSpinBox* box : {from, to}) box->setRange(first, last);
    from->setValue(std::clamp(choice.from_page, first, last));
    to->setValue(std::clamp(choice.to_page, first, last));
    (choice.page_range ? range : all)->setChecked(true);
    from->setEnabled(choice.page_range);
    to->setEnabled(choice.page_range);
    QObject::connect(range, &QRadioButton::toggled, from, &QWidget::setEnabled);
    QObject::connect(range, &QRadioButton::toggled, to, &QWidget::setEnabled);
    // A range is never turned round: the other end follows.
    QObject::connect(from, &QSpinBox::valueChanged, to,
                     [to](int v) { to->setValue(std::max(v, to->value())); });
    QObject::connect(to, &QSpinBox::valueChanged, from,
                     [from](int v) { from->setValue(std::min(v, from->value())); });
    auto* copies = new QSpinBox(&d);
    copies->setRange(1, 999);
    copies->setValue(std::clamp(choice.copies, 1, 999));
    auto* copies_label = new QLabel(QStringLiteral("份数(&C)："), &d);
    copies_label->setBuddy(copies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* grid = new QGridLayout(&d);
    grid->addWidget(new QLabel(QStringLiteral("共 %1 页").arg(last), &d), 0, 0, 1, 4);
    grid->addWidget(all, 1, 0, 1, 4);
    grid->addWidget(range, 2, 0);
    grid->addWidget(from, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), &d), 2, 2);
    grid->addWidget(to, 2, 3);
    grid->addWidget(copies_label, 3, 0);
    grid->addWidget(copies, 3, 1);
    grid->addWidget(buttons, 4, 0, 1, 4);
    if (d.exec() != QDialog::Accepted) return false;
    choice.page_range = range->isChecked();
    choice.from_page = choice.page_range ? from->value() : first;
    choice.to_page = choice.page_range ? to->value() : last;
    choice.copies = copies->value();
    return true;
}

void QtDialogs::set_busy(bool busy) {
    if (busy) {
        if (busy_depth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_depth_ > 0 && --busy_depth_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void QtDialogs::run_response(Window& w) {
    if (!w.is_open()) return;
    const RunningEvent running(&w);
    QEventLoop loop;
    bool done = false;
    w.on_closed([&] {
        done = true;
        loop.quit();
    });
    if (!done) loop.exec(QEventLoop::DialogExec);
}

MenuItem* QtDialogs::choose_popup(MenuItem& menu, QPoint global) {
    QMenu* m = menu.submenu();
    if (!m) return nullptr;
    Menu* root = menu.root();
    const RunningEvent running(root ? root->window() : nullptr);
    return item_of_action(menu, m->exec(global));
}

// ---- scripted ----

int ScriptedDialogs::MessageBox(const std::string& title, const std::string& text, Icon icon, Buttons buttons,
                                int default_button) {
    int answer = default_button;
    if (!message_answers.empty()) {
        answer = message_answers.front();
        message_answers.pop_front();
    }
    calls_.push_back({"messagebox", title, text, icon, buttons, default_button, answer});
    return answer;
}

void ScriptedDialogs::Beep(int times) {
    calls_.push_back({"beep", {}, {}, Icon::None, Buttons::OK, 0, times});
}

std::optional<FileChoice> ScriptedDialogs::GetFileOpenName(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& folder) {
    std::optional<FileChoice> a;
    if (!file_answers.empty()) {
        a = file_answers.front();
        file_answers.pop_front();
    }
    calls_.push_back({"open", title, folder.empty() ? filter : filter + "\n" + folder, Icon::None,
                      Buttons::OK, 0, a ? 1 : 0});
    return a;
}

std::optional<FileChoice> ScriptedDialogs::GetFileSaveName(const std::string& title,
                                                           const std::string& filter,
                                                           const std::string& suggested) {
    std::optional<FileChoice> a;
    if (!file_answers.empty()) {
        a = file_answers.front();
        file_answers.pop_front();
    }
    calls_.push_back({"save", title, filter + "\n" + suggested, Icon::None, Buttons::OK, 0, a ? 1 : 0});
    return a;
}

bool ScriptedDialogs::PrintDialog(PrintChoice& choice) {
    if (!print_drivers.empty()) {
        auto driver = std::move(print_drivers.front());
        print_drivers.pop_front();
        if (driver) driver(choice);
    }
    bool a = false;
    if (!print_answers.empty()) {
        a = print_answers.front();
        print_answers.pop_front();
    }
    calls_.push_back({"print", {}, {}, Icon::None, Buttons::OK, 0, a ? 1 : 0});
    return a;
}

void ScriptedDialogs::set_busy(bool busy) {
    calls_.push_back({"busy", {}, {}, Icon::None, Buttons::OK, 0, busy ? 1 : 0});
}

void ScriptedDialogs::run_response(Window& w) {
    calls_.push_back(
        {"response", w.Title().str(), std::string(w.ClassName()), Icon::None, Buttons::OK, 0, 0});
    QPointer<Window> guard(&w);
    if (!response_drivers.empty()) {
        auto driver = std::move(response_drivers.front());
        response_drivers.pop_front();
        driver(w);
    }
    if (guard && guard->is_open()) Close(guard);
}

MenuItem* ScriptedDialogs::choose_popup(MenuItem& menu, QPoint) {
    std::string shown;
    for (MenuItem* c : menu.Item()) {
        if (!c->Visible) continue;
        if (!shown.empty()) shown += '\n';
        shown += c->Text().str();
    }
    std::string choice;
    if (!popup_choices.empty()) {
        choice = popup_choices.front();
        popup_choices.pop_front();
    }
    MenuItem* chosen = nullptr;
    if (!choice.empty()) {
        chosen = menu.find(choice);
        if (!chosen)
            for (MenuItem* c : menu.Item())
                if (c->Text().str() == choice) chosen = c;
        if (chosen && (!chosen->Visible || !chosen->Enabled)) chosen = nullptr;
    }
    calls_.push_back({"popup", menu.Text().str(), shown, Icon::None, Buttons::OK, 0, chosen ? 1 : 0});
    return chosen;
}

int MessageBox(const std::string& title, const std::string& text, Icon icon, Buttons buttons,
               int default_button) {
    return app().dialogs().MessageBox(title, text, icon, buttons, default_button);
}

void Beep(int times) {
    app().dialogs().Beep(times);
}

void SetPointer(Pointer p) {
    AppContext& ctx = app();
    if (p == Pointer::HourGlass) {
        if (ctx.busy_pointer) return;
        ctx.busy_pointer = true;
        ctx.dialogs().set_busy(true);
        AppContext* c = &ctx;
        QTimer::singleShot(0, [c] {
            if (!c->busy_pointer) return;
            c->busy_pointer = false;
            c->dialogs().set_busy(false);
        });
    } else if (ctx.busy_pointer) {
        ctx.busy_pointer = false;
        ctx.dialogs().set_busy(false);
    }
}

}  // namespace rt
