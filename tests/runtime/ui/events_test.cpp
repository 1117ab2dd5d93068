// Events by name: declared, undeclared, ancestor first, override, instance extensions, posting.
#include <array>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"
#include "runtime/value/units.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// An ancestor sheet with a user event, and two heirs: one extends, one overrides.
class w_base : public Sheet {
public:
    // The lambda calls the virtual ue_save, so one registration by name serves both heirs. Each
    // heir's override runs when TriggerEvent("ue_save") finds the name.
    explicit w_base(Log* log) : log_(log) {
        declare_event("ue_save", [this] { ue_save(); });
    }
    Log* log_;
    // An heir reaches this only by calling it explicitly. w_extends does and w_overrides does not,
    // which produces the two different logs in the cases below.
    virtual void ue_save() { log_->push_back("base.ue_save"); }
    long open() override {
        log_->push_back("base.open");
        return 0;
    }
};

class w_extends : public w_base {
public:
    using w_base::w_base;
    // Calls the ancestor first, so the expected log lists the base entry before the heir entry.
    void ue_save() override {
        w_base::ue_save();
        log_->push_back("heir.ue_save");
    }
    long open() override {
        w_base::open();
        log_->push_back("heir.open");
        return 0;
    }
};

class w_overrides : public w_base {
public:
    using w_base::w_base;
    // No call to w_base::ue_save here, so the "ancestor skipped" case logs only the heir's line.
    void ue_save() override { log_->push_back("heir.ue_save"); }
};

using EventsTest = UiTest;

TEST_F(EventsTest, TriggerByNameRunsTheScriptsOfTheClassChain) {
    struct Case {
        const char* what;
        int kind;  // 0 base, 1 extends, 2 overrides
        const char* event;
        Log expected;
        long rv;
    };
    // An undeclared name must return -1 and log nothing. The last case shows a system event such
    // as open is also reachable by name, not just events added with declare_event.
    const Case cases[] = {
        {"declared event runs", 0, "ue_save", {"base.ue_save"}, 0},
        {"undeclared event does nothing", 0, "ue_print_only", {}, -1},
        {"heir extends: ancestor first", 1, "ue_save", {"base.ue_save", "heir.ue_save"}, 0},
        {"heir overrides: ancestor skipped", 2, "ue_save", {"heir.ue_save"}, 0},
        {"system event by name", 1, "open", {"base.open", "heir.open"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh log and window per case keep one case's entries out of the next case's
        // comparison.
        Log log;
        std::unique_ptr<w_base> w;
        // Any kind other than 0 or 1 falls through to w_overrides.
        if (c.kind == 0)
            w = std::make_unique<w_base>(&log);
        else if (c.kind == 1)
            w = std::make_unique<w_extends>(&log);
        else
            w = std::make_unique<w_overrides>(&log);
        EXPECT_EQ(w->TriggerEvent(c.event), c.rv);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(EventsTest, InstanceScriptRunsAfterTheClassScriptAndSeesItsResult) {
    // A host button class whose clicked answers -1 on failure; the instance script runs after
    // it and decides by the ancestor's answer (the toolbar's spare buttons do this).
    struct uo_cb : CommandButton {
        using CommandButton::CommandButton;
        // clicked returns this value, and it becomes what AncestorReturnValue reports to the
        // instance script.
        long answer = 1;
        Log* log = nullptr;
        long clicked() override {
            log->push_back("class");
            return answer;
        }
    };
    Log log;
    Sheet w;
    auto* cb = new uo_cb(&w, "cb_other2");
    cb->log = &log;
    cb->extend_event("clicked", [&] {
        // With answer set to -1 the instance script returns early, so the second click logs only
        // "class".
        if (cb->AncestorReturnValue() == -1) return;
        log.push_back("instance");
    });
    cb->click();
    EXPECT_EQ(log, (Log{"class", "instance"}));
    log.clear();
    cb->answer = -1;
    cb->click();
    EXPECT_EQ(log, (Log{"class"}));
}

// Posts one event from open; it must run after open has returned, exactly once.
class w_posting : public Sheet {
public:
    // Only ue_postopen is declared. The ue_not_declared posted in open has no handler, and the log
    // must show nothing for it.
    explicit w_posting(Log* log) : log_(log) {
        declare_event("ue_postopen", [this] { log_->push_back("ue_postopen"); });
    }
    long open() override {
        // Posting only queues the event: the log checked after Open has "open end" but not
        // ue_postopen.
        PostEvent("ue_postopen");
        PostEvent("ue_not_declared");
        log_->push_back("open end");
        return 0;
    }
    Log* log_;
};

TEST_F(EventsTest, PostedEventRunsOnceAfterOpenReturns) {
    Log log;
    auto* w = new w_posting(&log);
    ASSERT_EQ(open_window(w, nullptr, nullptr, 0), 1);
    log.push_back("after Open");
    EXPECT_EQ(log, (Log{"open end", "after Open"}));
    // The first flush runs the queued event. The second flush checks that it is not run again, so
    // the log stays at three entries.
    flush();
    EXPECT_EQ(log, (Log{"open end", "after Open", "ue_postopen"}));
    flush();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(EventsTest, PostedEventToAWindowClosedMeanwhileIsDropped) {
    Log log;
    // QPointer turns null when the window object is deleted, so the test can observe the close
    // without a dangling pointer.
    QPointer<w_posting> w = new w_posting(&log);
    open_window(w, nullptr, nullptr, 0);
    // Closing before the flush leaves ue_postopen queued for a window that no longer exists, and
    // it must not run.
    Close(w);
    flush();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(log, (Log{"open end"}));
}

TEST_F(EventsTest, PostedEventToAnObjectDestroyedMeanwhileIsDropped) {
    int runs = 0;
    {
        // The item is destroyed at the end of this block, before flush, so the queued ue_x has no
        // target and runs zero times.
        MenuItem item;
        item.declare_event("ue_x", [&] { ++runs; });
        item.PostEvent("ue_x");
    }
    flush();
    EXPECT_EQ(runs, 0);
}

TEST_F(EventsTest, LifecycleEventsRunInOrderAndClosequeryCanRefuse) {
    struct w_life : Sheet {
        Log* log;
        bool refuse = false;
        explicit w_life(Log* l) : log(l) {}
        long create() override { return log->push_back("create"), 0; }
        long open() override { return log->push_back("open"), 0; }
        long activate() override { return log->push_back("activate"), 0; }
        // Answering 1 refuses the close: Close then returns -1 and the window stays valid.
        long closequery() override { return log->push_back("closequery"), refuse ? 1 : 0; }
        long close() override { return log->push_back("close"), 0; }
        long destroy() override { return log->push_back("destroy"), 0; }
    };
    Log log;
    QPointer<Frame> frame;
    Open(frame);
    QPointer<w_life> w = new w_life(&log);
    open_window(w, frame, frame, 0);
    w->refuse = true;
    EXPECT_EQ(Close(w), -1);
    EXPECT_TRUE(IsValid(w));
    w->refuse = false;
    EXPECT_EQ(Close(w), 1);
    EXPECT_FALSE(IsValid(w));
    // Closing a window that is already closed also returns -1 and adds nothing to the log.
    EXPECT_EQ(Close(w), -1);
    // closequery appears twice, once per close attempt. close and destroy appear once, after the
    // attempt that was allowed.
    EXPECT_EQ(log, (Log{"create", "open", "activate", "closequery", "closequery", "close", "destroy"}));
}

}  // namespace
}  // namespace rt::test

namespace rt::test {
namespace {

// A button strip in the manner of the sheet toolbars: a button fires the strip's user event,
// which triggers a named event on the window the strip sits on.
class uo_strip : public UserObject {
public:
    explicit uo_strip(Container* parent) : UserObject(parent, "uo_1") {
        declare_event("ue_save", [this] { ue_save(); });
        cb_save = new PictureButton(this, "cb_save");
        // The button's click triggers the strip's own ue_save, which in turn forwards to the
        // parent window.
        cb_save->extend_event("clicked", [this] { TriggerEvent("ue_save"); });
    }
    // The test expects this to run once, at open_window, and not when the C++ object is built
    // (constructed is 0 before the open).
    long constructor() override {
        ++constructed;
        Height = 164;
        return 0;
    }
    void ue_save() {
        // If the parent is not an EventTarget, nothing happens. A parent without a declared
        // ue_save ignores the trigger, as the click on the strip in "other" shows.
        if (auto* parent = dynamic_cast<EventTarget*>(Parent())) parent->TriggerEvent("ue_save");
    }
    PictureButton* cb_save;
    int constructed = 0;
};

TEST_F(EventsTest, UserObjectForwardsItsButtonToANamedEventOfItsWindow) {
    struct w_sheet : Sheet {
        Log log;
        // The default member initializer builds the strip with this window as parent before the
        // constructor body declares ue_save.
        uo_strip* uo_1 = new uo_strip(this);
        w_sheet() {
            declare_event("ue_save", [this] { log.push_back("sheet.ue_save"); });
        }
    };
    QPointer<w_sheet> w = new w_sheet;
    EXPECT_EQ(w->uo_1->constructed, 0);
    open_window(w, nullptr, nullptr, 0);
    EXPECT_EQ(w->uo_1->constructed, 1);
    EXPECT_EQ(w->uo_1->Height(), 164);
    EXPECT_EQ(w->uo_1->parent_window(), w.data());
    EXPECT_EQ(w->controls(), std::vector<Control*>{w->uo_1});
    EXPECT_EQ(w->uo_1->controls(), std::vector<Control*>{w->uo_1->cb_save});
    w->uo_1->cb_save->click();
    EXPECT_EQ(w->log, Log{"sheet.ue_save"});
    // A window that does not declare the event ignores it.
    Sheet other;
    auto* strip = new uo_strip(&other);
    strip->cb_save->click();
    // A disabled button's click fires nothing, so the log keeps its single entry.
    w->uo_1->cb_save->Enabled = false;
    w->uo_1->cb_save->click();
    EXPECT_EQ(w->log, Log{"sheet.ue_save"});
}

// The resize event tells a window the size of its client area, in layout units, whenever the size
// changes: from code and when a sheet opens maximised in its frame.
TEST_F(EventsTest, ResizeEventGivesTheNewClientAreaInLayoutUnits) {
    struct w_sized : Sheet {
        // The size type is recorded first. The test expects 0 after a change from code and 2 for a
        // maximised sheet.
        std::vector<std::array<long, 3>> sizes;  // size type, width, height
        long resize(unsigned long sizetype, long newwidth, long newheight) override {
            sizes.push_back({static_cast<long>(sizetype), newwidth, newheight});
            return 0;
        }
    };
    QPointer<w_sized> w;
    ASSERT_EQ(Open(w), 1);
    flush();
    // Clearing drops the resize events from opening, so only those caused by the new Width and
    // Height are checked.
    w->sizes.clear();
    w->Width = 1600;
    w->Height = 800;
    flush();
    ASSERT_FALSE(w->sizes.empty());
    EXPECT_EQ(w->sizes.back(), (std::array<long, 3>{0, 1600, 800}));

    QPointer<Frame> frame;
    ASSERT_EQ(Open(frame), 1);
    frame->Width = 2000;
    frame->Height = 1200;
    QPointer<w_sized> sheet = new w_sized;
    sheet->WindowState = WindowState::Maximized;
    ASSERT_EQ(open_window(sheet, frame, frame, 0), 1);
    flush();
    ASSERT_FALSE(sheet->sizes.empty());
    const auto& last = sheet->sizes.back();
    EXPECT_EQ(last[0], 2);  // maximised
    const Units u;
    // The expected width is the client area's pixel width converted to layout units with rounding
    // through a default Units.
    EXPECT_EQ(last[1], u.units_x_round(sheet->client_area()->width()));
    EXPECT_EQ(last[2], u.units_y_round(sheet->client_area()->height()));
    // Checks the sheet really grew into the 2000-wide frame. An empty client area would let both
    // equality checks pass with 0.
    EXPECT_GT(last[1], 1000);
}

}  // namespace
}  // namespace rt::test
