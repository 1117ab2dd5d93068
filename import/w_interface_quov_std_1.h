// A separate import window class for an older host schema: the import window's design and scripts
// with shorter column lists (no shelf life, mobile, batch or production date). It does not descend
// from w_interface_quov; nothing in the program opens it, only a caller that names its class.
#pragma once

#include <string_view>

#include "import/import_window.h"

class w_interface_quov_std_1 : public import_quov::import_window {
public:
    static constexpr std::string_view rt_class = "w_interface_quov_std_1";
    std::string_view ClassName() const override { return rt_class; }

    void wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_purchase(const rt::String& as_type, const rt::String& as_table) override;
};
