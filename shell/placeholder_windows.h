// Sheets that the main menu opens and that later subsystems build: until then each is an empty
// window of the right kind that keeps the string parameter it was opened with and shows it in its
// title. A class registered later under the same name takes the place of its stand-in here.
#pragma once

#include <string_view>

#include "runtime/ui/window.h"
#include "runtime/value/value.h"

// A sheet stand-in: designed maximised, carrying the main menu as its own menu like the sheets it
// stands for, titled with its class name and the parameter it was opened with.
class shell_placeholder_sheet : public rt::Sheet {
public:
    shell_placeholder_sheet();
    long open() override;
    // Message.StringParm as it was when the sheet opened.
    rt::String is_parm;
};

// Holds the maintenance sheet's name (w_base_browse_quov) until the sheets register the real one;
// its parameter is the maintenance mode code.
class browse_sheet_standin : public shell_placeholder_sheet {
public:
    static constexpr std::string_view rt_class = "w_base_browse_quov";
    std::string_view ClassName() const override { return rt_class; }
};
