// The host's public functions (gfunc). The text helpers are pure; the others work on the host
// context they belong to: its transaction, its message object and its dialogs.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "host/text_funcs.h"
#include "runtime/value/value.h"

namespace rt::dw {
class DataWindow;
}

namespace rt {
class JobGuard;
}

namespace host {
class Context;
class ProgressDisplay;
}  // namespace host

class pub_u_func {
public:
    explicit pub_u_func(host::Context& host);
    ~pub_u_func();
    pub_u_func(const pub_u_func&) = delete;
    pub_u_func& operator=(const pub_u_func&) = delete;

    // Text helpers (see text_funcs.h for the exact rules).
    static rt::String pub_f_xsubs(const rt::String& text, const rt::String& separator, int n) {
        return host::xsubs(text, separator, n);
    }
    static int pub_f_xcnts(const rt::String& text, const rt::String& separator) {
        return host::xcnts(text, separator);
    }
    static rt::String pub_f_str2str(const rt::String& text) { return host::str2str(text); }
    static rt::String pub_f_xlen_str(const rt::String& text, int width, int mode) {
        return host::xlen_str(text, width, mode);
    }
    static rt::String pub_f_compress_str(const rt::String& text) { return host::compress_str(text); }
    static rt::String pub_f_str_xor2(const rt::String& stored) { return host::str_xor2(stored); }
    // The goods-name dictionary: the stand-in keeps none, so every value answers "" (no entry) and
    // a goods-name condition is searched as ordinary text.
    static rt::String pub_f_dict_search(const rt::String&) { return rt::String(""); }

    // Sorts `dw` by the column under a heading at `x` (layout units; the column whose detail object
    // spans x, else the one whose left edge is nearest), ascending when `ascending` is 1, descending
    // otherwise, and answers the column's name. A DataWindow without column objects is left as it is
    // and answers "".
    static rt::String pub_f_datasort(rt::dw::DataWindow& dw, int x, int ascending);

    // The value of a host system variable: sys_var_value of the sys_t_system row whose sys_var_id is
    // `id`. A missing row, a null value or a failed read answers "".
    rt::String pub_f_get_sysvar(const rt::String& id);

    // The host's pick list (pub_w_choose_code) over the rows of `select`, modal. The pick is left in
    // Message.StringParm as the code column's text, "^" and the name column's text; a cancel leaves
    // "". A SELECT that (after `filter`) lists nothing opens no window and leaves "" at once,
    // answering 1. `style` is "grid" and `flag` "N" (one row). While a pick list is open no second
    // one opens: the call answers -1 and leaves Message.StringParm as it was. Otherwise it answers 1
    // for a pick and 0 for a cancel, so that a cancel is told from a pick of an empty code.
    int pub_f_choose_code(const rt::String& title, const rt::String& style, const rt::String& select,
                          const rt::String& code_column, const rt::String& name_column,
                          const rt::String& flag, const rt::String& filter, const rt::String& modify);

    // The date picker, started on `start` (today when null). The picked date, or null when the user
    // picked none.
    std::optional<rt::Date> pub_f_getdate(const std::optional<rt::Date>& start);

    // Sets the operator's default paper (see host/default_paper.h): (256, width, length) in tenths
    // of a millimetre, or (105, 0, 0) for the printer's own paper. Greater than 0 on success.
    int pub_f_set_pagesize(int code, int width, int length);

    // The progress display: opened with a text, advanced with a text and the part done (0 to 1;
    // larger values show as complete), closed. Opening again replaces the text; closing a display
    // that is not open does nothing. The display takes every change at once but is repainted at
    // most every few hundredths of a second, so that a step per row costs the work little. While
    // it is open the work is a job (rt::JobGuard): the windows stay until it is closed, and the
    // person's input is dropped. Its scope is the event of the runtime that opened it: should the
    // script return early or an exception leave the event before pub_f_process_stop, the display
    // closes as the event ends (opened outside any event, it waits for pub_f_process_stop).
    void pub_f_process_init(const rt::String& text);
    void pub_f_process(const rt::String& text, const rt::Decimal& done);
    void pub_f_process_stop();
    // The open progress display, for tests; nullptr when none is open.
    host::ProgressDisplay* progress_display() const { return progress_.get(); }

private:
    host::Context& host_;
    std::unique_ptr<rt::JobGuard> job_;  // before the display, so that it goes after it
    std::unique_ptr<host::ProgressDisplay> progress_;
    unsigned progress_opened_ = 0;  // how many displays were opened: which one an event's end closes
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    std::chrono::steady_clock::time_point progress_painted_;  // when the display was last repainted
};
