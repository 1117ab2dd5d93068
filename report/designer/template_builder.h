// Building a sheet's column layout template from its DataWindow definition: the old rows of the
// template go, then each column and computed field found in the header or detail band gets a row,
// in the definition's object order, and everything is committed together.
// A progress display of the host is shown while it runs.
//
// Per object (its name lower-cased): an object whose Tag is exactly "NOADD" gets no row, nor do
// objects of other types or bands, nor names holding "ZELMO_NO" or "SPACE_NAME" in any case.
// The row's caption and heading come from the heading object (the name followed by "_t"), its
// flags from the object's Visible and Tag, its geometry and font from the object itself, and its
// fragment from the heading's geometry and font (see template_row).
//
// A definition that cannot be loaded, or that names no column or computed field of the heading
// and detail bands, changes nothing: no row is removed and nothing is committed, so a stored
// template is never lost to a missing or broken data object. Rows the database refuses are left
// out while the rest are kept; the result names them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/value/decimal.h"
#include "runtime/value/value.h"
#include "sheets/column_layout.h"

class pub_u_func;

namespace rt {
class Window;
}
namespace rt::dw {
class DataWindow;
}

namespace designer {

class TemplateRepository;

// What the build asks of the host: its progress display and its caption compression. The
// program passes gfunc's (host_services); a test may record the calls.
struct HostServices {
    std::function<void(const rt::String& text)> process_init;
    std::function<void(const rt::String& text, const rt::Decimal& done)> process;
    std::function<void()> process_stop;
    std::function<rt::String(const rt::String& caption)> compress_str;
};
// The functions of `gfunc`.
HostServices host_services(pub_u_func& gfunc);
// The gfunc functions of `w`'s host context, looked up when called (so `w` may be built before
// its context is).
HostServices host_services(const rt::Window& w);

struct BuildRequest {
    rt::String main_name;      // the window title the template belongs to
    rt::String template_name;  // the template's name
    rt::String dataobject;     // the DataWindow object walked, stored as dw_name
    rt::String title;          // the window title shown in the progress text
};

struct BuildResult {
    // False when the definition could not be read: nothing was removed, written or committed.
    bool built = false;
    long rows_written = 0;             // rows the database accepted
    std::vector<std::string> refused;  // names of the objects whose rows it refused, in order
};

// The text of the heading cut at its first ":" (else its first "："), for the caption.
rt::String caption_of(const rt::String& heading);

// True when the object named `name` of the definition loaded in `dw` gets a row.
bool gets_row(const rt::dw::DataWindow& dw, const std::string& name);

// The row of object `name` (lower case) of the definition loaded in `dw`, numbered `order_no`;
// the caption has been passed through `compress_str`.
sheets::ColumnLayoutRow template_row(const rt::dw::DataWindow& dw, const std::string& name, long order_no,
                                     const BuildRequest& request, const HostServices& host);

// Loads request.dataobject into `ld_dw`, binds it to the repository's transaction and rebuilds
// the template (main_name, template_name) from it.
BuildResult build_template(rt::dw::DataWindow& ld_dw, TemplateRepository& repository,
                           const BuildRequest& request, const HostServices& host);

}  // namespace designer
