// A dialog service for tests of what a person does while a job runs: each job shows the program's
// own box (rt::QtDialogs: the box with its bar and 取消, its guard holding the windows and dropping
// the person's input elsewhere), while every other dialog is scripted (rt::ScriptedDialogs: message
// boxes answered, file dialogs and response windows driven from its queues). It counts the jobs that
// live and tells the test as each begins, says what it is doing and ends, so that a test can see
// what the windows went through from a job's first step to its end.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/dialogs.h"

namespace support {

class JobDialogs final : public rt::Dialogs {
public:
    rt::QtDialogs qt;
    rt::ScriptedDialogs scripted;

    // A job begins (its box made, not shown yet), says what it does now, ends (its box still up,
    // its windows still held: before anything of the job is undone).
    std::function<void(const std::string& title, rt::JobBox* box)> on_begin;
    std::function<void(const std::string& text)> on_text;
    std::function<void()> on_end;

    // Jobs living now; jobs begun; jobs begun while another lived.
    int live() const { return live_; }
    int begun() const { return begun_; }
    int nested() const { return nested_; }

    // The calls the scripted part answered (ModuleDbTestOver::messages reads them).
    const std::vector<rt::ScriptedDialogs::Call>& calls() const { return scripted.calls(); }
    void clear() { scripted.clear(); }

    int MessageBox(const std::string& title, const std::string& text, rt::Icon icon, rt::Buttons buttons,
                   int default_button) override {
        return scripted.MessageBox(title, text, icon, buttons, default_button);
    }
    void Beep(int times) override { scripted.Beep(times); }
    std::optional<rt::FileChoice> GetFileOpenName(const std::string& title, const std::string& filter,
                                                  const std::string& folder = {}) override {
        return scripted.GetFileOpenName(title, filter, folder);
    }
    std::optional<rt::FileChoice> GetFileSaveName(const std::string& title, const std::string& filter,
                                                  const std::string& suggested) override {
        return scripted.GetFileSaveName(title, filter, suggested);
    }
    bool PrintDialog(rt::PrintChoice& choice) override { return scripted.PrintDialog(choice); }
    void set_busy(bool busy) override { scripted.set_busy(busy); }
    void run_response(rt::Window& w) override { scripted.run_response(w); }
    rt::MenuItem* choose_popup(rt::MenuItem& menu, QPoint global) override {
        return scripted.choose_popup(menu, global);
    }

protected:
    std::unique_ptr<rt::JobProgress> make_job(const std::string& title, const std::string& text, int total,
                                              rt::JobGuard&) override {
        nested_ += live_ > 0;
        ++live_;
        ++begun_;
        // The Qt service's own job (a guard of its own inside this one's, which changes nothing),
        // and the box it made for it.
        const std::set<rt::JobBox*> before = boxes();
        auto job = std::make_unique<Counted>(*this, qt.begin_job(title, text, total));
        rt::JobBox* box = nullptr;
        for (rt::JobBox* b : boxes())
            if (!before.contains(b)) box = b;
        if (on_begin) on_begin(title, box);
        return job;
    }

private:
    static std::set<rt::JobBox*> boxes() {
        std::set<rt::JobBox*> out;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* box = dynamic_cast<rt::JobBox*>(w)) out.insert(box);
        return out;
    }

    class Counted final : public rt::JobProgress {
    public:
        Counted(JobDialogs& owner, std::unique_ptr<rt::JobProgress> display)
            : owner_(owner), display_(std::move(display)) {}
        ~Counted() override {
            --owner_.live_;
            if (owner_.on_end) owner_.on_end();
            display_.reset();
        }
        bool step(int done, int total) override { return display_->step(done, total); }
        void set_text(const std::string& text) override {
            display_->set_text(text);
            if (owner_.on_text) owner_.on_text(text);
        }

    private:
        JobDialogs& owner_;
        std::unique_ptr<rt::JobProgress> display_;
    };

    int live_ = 0;
    int begun_ = 0;
    int nested_ = 0;
};

}  // namespace support
