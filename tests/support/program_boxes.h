// The base of the tests' dialog services that show some of the program's own boxes (the Qt
// service's) and script the rest: file dialogs, the print dialog, pop-up menus, the busy pointer,
// and response windows unless `modal_responses`. What the program's boxes are and how they are
// answered is the heir's: its message boxes and its jobs.
#pragma once

#include <QPoint>
#include <optional>
#include <string>

#include "runtime/ui/dialogs.h"

namespace support {

class ProgramBoxes : public rt::Dialogs {
public:
    rt::QtDialogs qt;
    rt::ScriptedDialogs scripted;

    // Response windows run in their own event loop, as the Qt service runs them, until they close.
    bool modal_responses = false;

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
    void run_response(rt::Window& w) override {
        if (modal_responses)
            qt.run_response(w);
        else
            scripted.run_response(w);
    }
    rt::MenuItem* choose_popup(rt::MenuItem& menu, QPoint global) override {
        return scripted.choose_popup(menu, global);
    }
};

}  // namespace support
