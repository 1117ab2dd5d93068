// The module's frame: an MDI frame titled "Selbrin" with the main menu sp_m_frame. The host opens
// it; its open event installs the module's tables. Every sheet of the module opens in it.
#pragma once

#include <string_view>

#include "runtime/ui/window.h"

class w_main_quov : public rt::Frame {
public:
    static constexpr std::string_view rt_class = "w_main_quov";
    w_main_quov();
    ~w_main_quov() override;
    std::string_view ClassName() const override { return rt_class; }

    // The global reference to the frame: the newest frame from its creation to its destruction,
    // else nullptr. Module code names it as the frame of every sheet it opens.
    static w_main_quov* global();

    // Installs the module's tables and ignores the outcome: the installer reports its own
    // failures and the frame stays usable whatever it met.
    long open() override;
};
