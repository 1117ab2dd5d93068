/*
 * Builds the frame with its main menu and fixed attributes, records each new instance as the
 * global frame and installs the module tables on open.
 */
#include "shell/w_main_quov.h"

#include <QPointer>

#include "shell/pub_f_create_table_quov.h"
#include "shell/sp_m_frame.h"

namespace {
// A QPointer, so it reads null once that frame is destroyed.
QPointer<w_main_quov> g_frame;
}

w_main_quov::w_main_quov() {
    set_menu(std::make_unique<sp_m_frame>());
    Title = rt::String("Selbrin");
    Width = 2533;
    Height = 1408;
    WindowState = rt::WindowState::Maximized;
    Center = true;
    TitleBar = true;
    ControlMenu = true;
    MinBox = true;
    MaxBox = true;
    Resizable = true;
    Icon = "AppIcon!";
    g_frame = this;
}

w_main_quov::~w_main_quov() = default;

w_main_quov* w_main_quov::global() {
    return g_frame.data();
}

long w_main_quov::open() {
    pub_f_create_table_quov();
    return 0;
}
