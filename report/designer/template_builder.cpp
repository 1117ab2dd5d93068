/*
 * Turns a loaded DataWindow definition into column layout rows and stores them through the
 * repository. build_template loads the data object and reads each object's type, band and Tag
 * once. It touches the store only when at least one column or computed field sits in the header or
 * detail band. Only then does it delete the old rows, pass each qualifying object through
 * template_row and insert_row, and commit once at the end. template_row reads the object and its
 * "_t" heading with Describe, so the definition must already be loaded in the DataWindow. The
 * host's progress display and caption compression come in through HostServices, which the two
 * host_services overloads build.
 */
#include "report/designer/template_builder.h"

#include <algorithm>

#include "host/host_context.h"
#include "report/designer/template_repository.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/sql/transaction.h"
#include "runtime/value/strings.h"

namespace designer {

namespace {

// What a heading text that cannot be read is stored as.
constexpr std::string_view kNoHeading = "《Text 名称不对》";

// Columns whose heading fragment is left empty: their headings are placed by the sheets that use
// them.
bool without_fragment(const std::string& name) {
    // The names compared here come lower-cased from object_names, so a definition that spells
    // these objects in another case still matches.
    return name == "t_supcust_t" || name == "t_branch_t" || name == "t_d_branch_t";
}

// The heading's placement and font as Modify assignments, each value quoted (and escaped, so
// that whatever the definition holds stays one value) and followed by one blank.
std::string heading_fragment(const rt::dw::DataWindow& dw, const std::string& heading) {
    // Each pair holds the property as written into the fragment and the lower-case name Describe
    // is asked for, and the array order is the order of the assignments. For heading "a_t" the
    // first assignment reads a_t.X ='<its x>' followed by a blank.
    static constexpr std::pair<std::string_view, std::string_view> kProperties[] = {
        {".X", ".x"},
        {".Y", ".y"},
        {".Width", ".width"},
        {".Font.Face", ".font.face"},
        {".Font.height", ".font.height"},
        {".Height", ".height"},
    };
    std::string out;
    for (const auto& [written, described] : kProperties) {
        out += heading;
        out += written;
        out += " ='";
        out += rt::dw::escape_text(dw.Describe(heading + std::string(described)));
        out += "' ";
    }
    return out;
}

// An object's type, band and Tag as Describe answers them, upper-cased.
struct ObjectMarks {
    std::string type, band, tag;
    bool column_or_compute_in_header_or_detail() const {
        // A COMPUTE in the footer band, or a TEXT in the detail band, fails this test.
        return (type == "COLUMN" || type == "COMPUTE") && (band == "HEADER" || band == "DETAIL");
    }
};

ObjectMarks marks_of(const rt::dw::DataWindow& dw, const std::string& name) {
    // The answers are upper-cased so the checks below can compare with fixed capital spellings
    // whatever case the definition uses.
    return {rt::fn::Upper(rt::String(dw.Describe(name + ".type"))).str(),
            rt::fn::Upper(rt::String(dw.Describe(name + ".band"))).str(),
            rt::fn::Upper(rt::String(dw.Describe(name + ".tag"))).str()};
}

bool gets_row(const ObjectMarks& marks, const std::string& name) {
    // The Tag must match exactly: it is upper-cased but not trimmed, so a Tag such as "NOADD,NN"
    // still gets a row.
    if (marks.tag == "NOADD") return false;
    if (!marks.column_or_compute_in_header_or_detail()) return false;
    const std::string n = rt::fn::Upper(rt::String(name)).str();
    // The name is upper-cased again because object_names lowered it, so an object named
    // qty_zelmo_no_1 is skipped.
    return !rt::contains(n, "ZELMO_NO") && !rt::contains(n, "SPACE_NAME");
}

// The object names of the loaded definition, in its order (the tab-separated list cut up).
std::vector<std::string> object_names(const rt::dw::DataWindow& dw) {
    // The appended tab makes the last name end like the others, so each pass can cut at a tab.
    std::string list = dw.Describe("datawindow.objects") + "\t";
    std::vector<std::string> names;
    // At least one pass, as long as a tab is left: an empty list gives one empty name.
    do {
        const std::size_t tab = list.find('\t');
        names.push_back(rt::fn::Lower(rt::String(list.substr(0, tab))).str());
        // Removes the name together with its tab; once the appended tab is consumed, no tab is
        // left and the loop ends.
        list.erase(0, tab + 1);
    } while (list.find('\t') != std::string::npos);
    return names;
}

}  // namespace

// The lambdas capture gfunc by reference, so the returned services must not outlive it.
HostServices host_services(pub_u_func& gfunc) {
    return {
        [&gfunc](const rt::String& text) { gfunc.pub_f_process_init(text); },
        [&gfunc](const rt::String& text, const rt::Decimal& done) { gfunc.pub_f_process(text, done); },
        [&gfunc] { gfunc.pub_f_process_stop(); },
        [](const rt::String& caption) { return pub_u_func::pub_f_compress_str(caption); },
    };
}

HostServices host_services(const rt::Window& w) {
    return {
        [&w](const rt::String& text) { ::gfunc(w).pub_f_process_init(text); },
        [&w](const rt::String& text, const rt::Decimal& done) { ::gfunc(w).pub_f_process(text, done); },
        [&w] { ::gfunc(w).pub_f_process_stop(); },
        [](const rt::String& caption) { return pub_u_func::pub_f_compress_str(caption); },
    };
}

rt::String caption_of(const rt::String& heading) {
    // A null heading is returned null, not turned into empty text.
    if (heading.is_null()) return heading;
    const std::string& text = heading.str();
    std::size_t cut = text.find(':');
    // The full-width colon is looked for only when there is no ASCII colon. With neither, cut
    // stays npos and substr keeps the whole text, so "Amount: total" gives "Amount" and "Amount"
    // stays "Amount".
    if (cut == std::string::npos) cut = text.find("：");
    return rt::String(text.substr(0, cut));
}

bool gets_row(const rt::dw::DataWindow& dw, const std::string& name) {
    return gets_row(marks_of(dw, name), name);
}

sheets::ColumnLayoutRow template_row(const rt::dw::DataWindow& dw, const std::string& name, long order_no,
                                     const BuildRequest& request, const HostServices& host) {
    const std::string heading = name + "_t";
    rt::String head_text(dw.Describe(heading + ".text"));
    const std::string trimmed = rt::fn::Trim(head_text).str();
    // Only a heading that is exactly "!" or "?" after trimming counts as unreadable. Any other
    // heading is stored untrimmed, surrounding blanks included.
    if (trimmed == "!" || trimmed == "?") head_text = rt::String(std::string(kNoHeading));

    const std::string tag = rt::fn::Upper(rt::fn::Trim(rt::String(dw.Describe(name + ".tag")))).str();
    const std::string visible = dw.Describe(name + ".visible");
    // A '0' anywhere in the Visible answer makes the object count as hidden; print and display
    // flags always take the same value.
    const rt::String shown(rt::contains(visible, "0") ? "0" : "1");

    sheets::ColumnLayoutRow r;
    r.template_name = request.template_name;
    r.main_name = request.main_name;
    r.dw_name = request.dataobject;
    r.title_label = host.compress_str(caption_of(head_text));
    r.column_code = rt::String(name);
    r.head_name = head_text;
    r.head_code = rt::String(heading);
    r.print_flag = shown;
    r.display_flag = shown;
    r.order_no = rt::String(std::to_string(order_no));
    r.masterdetail_flag = rt::String("0");
    // A Tag holding NN anywhere, after trimming and upper-casing, makes the row not modifiable
    // ("0").
    r.modify_flag = rt::String(rt::contains(tag, "NN") ? "0" : "1");
    r.type_flag = rt::String(std::string(kBuiltTypeFlag));
    r.x = rt::String(dw.Describe(name + ".x"));
    r.y = rt::String(dw.Describe(name + ".y"));
    r.width = rt::String(dw.Describe(name + ".width"));
    r.height = rt::String(dw.Describe(name + ".height"));
    // The face is stored already wrapped in single quotes, for example 'Arial'.
    r.font = rt::String("'" + dw.Describe(name + ".font.face") + "'");
    r.fontsize = rt::String(dw.Describe(name + ".font.height"));
    r.other_property = rt::String(without_fragment(name) ? std::string() : heading_fragment(dw, heading));
    r.oper_id = rt::String(std::string(kBuiltOperId));
    return r;
}

BuildResult build_template(rt::dw::DataWindow& ld_dw, TemplateRepository& repository,
                           const BuildRequest& request, const HostServices& host) {
    BuildResult result;
    host.process_init(rt::String("系统正在初始化:") + request.title + rt::String("..."));
    // A null data object is passed as empty text, and any SetDataObject answer other than 1 counts
    // as not loaded.
    const bool loaded =
        ld_dw.SetDataObject(request.dataobject.is_null() ? "" : request.dataobject.str()) == 1;
    ld_dw.SetTransObject(repository.sqlca());
    const std::vector<std::string> names = object_names(ld_dw);
    std::vector<ObjectMarks> marks;
    marks.reserve(names.size());
    // The marks read here serve both the readability check and gets_row in the loop, so each
    // object is described only once.
    for (const std::string& n : names) marks.push_back(marks_of(ld_dw, n));

    const bool readable = loaded && std::any_of(marks.begin(), marks.end(), [](const ObjectMarks& m) {
                              return m.column_or_compute_in_header_or_detail();
                          });
    // The progress display is stopped before the early return. built stays false and the stored
    // template is left as it was.
    if (!readable) {
        host.process_stop();
        return result;
    }

    // The delete's answer is not looked at; it becomes permanent together with the inserts at the
    // commit below.
    repository.delete_template(request.main_name, request.template_name);
    long order_no = 0;
    std::string last_heading;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // The text is the heading of the last object that got a row, and the fraction counts rows,
        // not objects: after 25 rows it is 0.5. If divide yields no value, 0 is used.
        host.process(rt::String(last_heading),
                     rt::divide(rt::Decimal(order_no), rt::Decimal(50)).value_or(0));
        if (!gets_row(marks[i], name)) continue;
        last_heading = name + "_t";
        // Only objects that get rows are numbered, starting at 1, so skipped objects leave no gaps
        // in order_no.
        ++order_no;
        const sheets::ColumnLayoutRow row = template_row(ld_dw, name, order_no, request, host);
        // A refused insert does not stop the build: the object's name is recorded and later rows
        // are still inserted.
        if (repository.insert_row(row) == 0)
            ++result.rows_written;
        else
            result.refused.push_back(name);
    }
    // A single commit covers the delete and every accepted insert.
    repository.sqlca().commit();
    result.built = true;
    host.process_stop();
    return result;
}

}  // namespace designer
