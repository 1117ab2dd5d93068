// The import window of the base edition of the host database, and its heirs for the editions
// "adv" and "std", which replace only the three import functions. The main menu opens the one that
// matches the host's DataBase_Version.
#pragma once

#include <string_view>

#include "import/import_window.h"

class w_interface_quov : public import_quov::import_window {
public:
    static constexpr std::string_view rt_class = "w_interface_quov";
    std::string_view ClassName() const override { return rt_class; }

    void wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_purchase(const rt::String& as_type, const rt::String& as_table) override;
};

class w_interface_quov_adv : public w_interface_quov {
public:
    static constexpr std::string_view rt_class = "w_interface_quov_adv";
    std::string_view ClassName() const override { return rt_class; }

    void wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_purchase(const rt::String& as_type, const rt::String& as_table) override;
};

class w_interface_quov_std : public w_interface_quov {
public:
    static constexpr std::string_view rt_class = "w_interface_quov_std";
    std::string_view ClassName() const override { return rt_class; }

    void wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) override;
    void wf_import_purchase(const rt::String& as_type, const rt::String& as_table) override;
};
