#include "sheets/header_sort.h"

#include <charconv>

#include "host/pub_u_func.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/value/strings.h"

namespace sheets {
namespace {

// The arrow's colour: red and blue full, green none.
constexpr long kArrowColor = 16711935;

// Headings that never sort: the run-time row number's heading, the spacer heading, a spot
// without an object.
bool reserved_heading(const std::string& upper_name) {
    return upper_name.empty() || upper_name == "ZELMO_NO_T" || upper_name == "SPACE_NAME_T" ||
           upper_name == "DATAWINDOW";
}

// The leading integer of a text, 0 when it has none (a property the object does not have reads "!").
int integer_of(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

}  // namespace

std::string sort_arrow_create(const rt::dw::DataWindow& grid, std::string_view colname,
                              std::string_view flag) {
    const std::string c(colname);
    std::string ls;
    ls +=
        "create compute(band=header alignment=\"1\" expression=\"Case ( "
        "lower(describe('datawindow.table.sort')) when '";
    ls += c;
    ls += " a' then '";
    ls += "\u00F1";  // the up arrow of the symbol font
    ls += "' ";
    ls += " when '";
    ls += c;
    ls += " d' then '";
    ls += "\u00F2";  // the down arrow of the symbol font
    ls += "' else '')\" border=\"0\" color=\"";
    ls += std::to_string(kArrowColor);
    ls += "\" x=\"";
    ls += grid.Describe(c + ".x");
    ls += "\" y=\"";
    ls += "10\" height=\"";
    ls += grid.Describe(c + ".height");
    ls += "\" width=\"";
    ls += grid.Describe(c + ".width");
    ls += "\" name= zelmo_sort";
    ls += flag;
    ls +=
        " font.face=\"Wingdings\" font.height=\"-9\" font.weight=\"400\"  font.family=\"0\" font.pitch=\"2\" "
        "font.charset=\"2\" background.mode=\"1\" background.color=\"553648127\" )";
    return ls;
}

void header_dwsort(rt::dw::DataWindow& grid, const std::optional<std::string>& dwo, std::optional<long> row,
                   rt::String& is_pre_sort_name) {
    if (!dwo) return;
    if (row && *row > 0) return;
    if (grid.RowCount() <= 0) return;
    const std::string name = rt::fn::Upper(rt::String(*dwo)).str();
    if (reserved_heading(name)) return;

    const int x = integer_of(grid.Describe(*dwo + ".x"));
    rt::String colname;
    std::string flag;
    if (!is_pre_sort_name.is_null() && is_pre_sort_name.str() == "A") {
        colname = pub_u_func::pub_f_datasort(grid, x, 0);
        flag = "_d";
        is_pre_sort_name = rt::String("D");
        grid.Modify("destroy zelmo_sort_a");
    } else {
        colname = pub_u_func::pub_f_datasort(grid, x, 1);
        is_pre_sort_name = rt::String("A");
        flag = "_a";
        grid.Modify("destroy zelmo_sort_d");
    }
    grid.Modify(sort_arrow_create(grid, colname.str(), flag));
}

}  // namespace sheets
