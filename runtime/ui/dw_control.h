// The DataWindow control: a DataWindow instance on screen. It lays out and paints only the rows
// that are visible, turns mouse and keys into the current row and column, edits and events, and
// answers the script calls of the instance (it is one: every operation of rt::dw::DataWindow is
// called on the control; those with a screen effect are redeclared here).
//
// Scrolling: by whole rows; a form taller than the control scrolls through its row by pixels
// instead, and the cell the focus moves to (Tab, Enter, a click, SetColumn) is brought into view.
//
// Editing: the current cell of an editable column (tab order above 0, not protected, DataWindow
// not read-only) carries an edit control of the column's edit style: an edit (typing stops at the
// edit limit, else the column width, counted in GBK bytes), an edit mask, a drop-down DataWindow
// (the child's display column shown, its data column stored), a drop-down list over the code
// table, or a check box (a click or the space bar toggles between its on and off values).
// Every change of the edit text is the instance's pending edit (SetText) and raises editchanged;
// leaving the cell, or focus leaving the control, accepts it through the item-changed protocol. A refused
// edit (itemchanged answered 1, or a text that is no value of the column) raises itemerror, shows the item
// error when the script leaves itemerror at 0, and keeps the cell; after itemchanged answered 2 the cell
// shows the item's value again. Nothing reports a refusal again while its box is up, and focus
// moved away by code (a dialog giving it back to where it was) does not report a text already
// reported until the user acts in the control again (a key, a click, or the focus taken away by
// a click or Tab); such an accept answers -1 and the focus stays in the refused cell. A script's
// SetRow, SetColumn and ScrollToRow accept the pending edit first, as the user's own moves do; a
// refused edit stays pending with its own cell.
//
// Events, declared by name; their arguments are the virtual members' parameters and, for scripts
// added with extend_event, event_args():
//   clicked, doubleclicked, rbuttondown (xpos, ypos, row, dwo) — positions in layout units; dwo is
//     the object under the pointer, "datawindow" on empty space; headings and other non-detail
//     objects have row 0. A clicked that answers 1 keeps the current row and column.
//   buttonclicked (row, actionreturncode, dwo) — a button object was clicked (on release).
//   itemchanged (row, dwo, data) 0 accept, 1 refuse and keep, 2 refuse and restore;
//   itemerror (row, dwo, data) 0 show the item error, 1 no message, 3 drop the edit;
//   itemfocuschanged (row, dwo); rowfocuschanged (currentrow), also for ScrollToRow and SetRow;
//   editchanged (row, dwo, data); scrollhorizontal (scrollpos, pane); constructor, once, before
//   its window's open (a control added to an open window: when first shown); dberror (sqldbcode,
//   sqlerrtext, sqlsyntax, buffer, row) 0 shows the error, 1 suppresses it; dwnkey (key, keyflags)
//   for every key pressed in the control or its edit, before the control acts on it (1 keeps the
//   control from acting); printstart (pagesmax) once before the first page of a print job,
//   printpage (pagenumber, copy) before each page and copy (1 skips it), printend (pagesprinted).
//
// Design use: the mouse shows an object's Pointer (a stock name or a cursor file) while it is over
// the object, and a resize pointer on the bottom-right corner of one whose Resizeable is 1. A
// press on an object whose Moveable is 1 (or on such a corner) raises clicked but neither moves
// the current cell nor starts an edit; once the pointer has gone a few pixels the object follows
// as an outline and on release takes its new X and Y (or Width and Height) by Modify, read-only
// DataWindow or not. A press that stays within those few pixels is only a click. Objects of the
// background and foreground layers are found under the pointer and dragged like the others.
//
// Print preview (DataWindow.Print.Preview yes): the printed pages at Print.Preview.Zoom percent on
// a grey ground, with rulers in centimetres when Print.Preview.Rulers is yes; nothing is edited,
// the mouse events still name the object under the pointer; the scroll bar, ScrollNextPage,
// ScrollPriorPage and ScrollToRow move through the pages. A composite report shows its bands and
// nested reports in the normal view too, in pages of the control's size.
#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/layout/screen_layout.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/control.h"
#include "runtime/value/units.h"

class QKeyEvent;

namespace rt {

// The DataWindow object named in an event: a column, text, compute, button … by its name, or
// "datawindow" for a spot where no object lies.
struct DwObject {
    std::string name;
    std::string type;  // "column", "text", "compute", "button", … or "datawindow"
    std::string band;  // "header", "detail", "summary", "footer"
};

// Arguments of the event that is running (the latest one raised).
struct DwEventArgs {
    long xpos = 0, ypos = 0;  // layout units, relative to the control
    long row = 0;
    DwObject dwo;
    std::string data;
    long actionreturncode = 0;
    long scrollpos = 0;
    int pane = 1;
    long sqldbcode = 0;
    std::string sqlerrtext, sqlsyntax;
    dw::Buffer buffer = dw::Buffer::Primary;
    KeyCode key = KeyCode::None;
    unsigned keyflags = 0;  // 1 Shift, 2 Ctrl
    long pagesmax = 0, pagenumber = 0, copy = 0, pagesprinted = 0;
};

class DwEditor;

class DataWindowControl : public QAbstractScrollArea, public Control, public dw::DataWindow {
public:
    static constexpr std::string_view rt_class = "datawindow";
    DataWindowControl(Container* parent, std::string name);
    ~DataWindowControl() override;
    std::string_view ClassName() const override { return rt_class; }

    // The data object; setting it loads the definition from the library (see SetDataObject).
    Prop<String> DataObject;
    // The first layout unit shown at the left edge; raises nothing when set by code.
    Prop<long> HorizontalScrollPosition;
    Prop<bool> HScrollBar, VScrollBar;
    bool LiveScroll = true;  // designed property; rows always follow the scroll bar at once
    // The control's border style: 0 none, 5 lowered (as designed), others a plain frame.
    void set_border(int style);

    // ---- script operations with an effect on screen ----------------------------------------
    int SetDataObject(std::string_view name);
    // Modify and Describe also know the run-time property DataWindow.HorizontalScrollPosition.
    std::string Modify(std::string_view text);
    std::string Describe(std::string_view text) const;
    int ScrollToRow(long row);
    int SetRow(long row);
    int SetColumn(dw::ColumnRef column);
    int SelectRow(long row, bool select);
    // Accepts what is typed in the current cell (see the header comment); 1 or -1.
    int AcceptText();
    // false: nothing is painted until SetRedraw(true), which paints once.
    int SetRedraw(bool redraw);
    bool redraw() const { return redraw_; }
    // The object under the mouse pointer and its row, "name<TAB>row"; "" where no object lies
    // (a background or foreground object has row 0). Asked from a mouse event's script, the
    // pointer is where that event happened.
    std::string GetObjectAtPointer() const;
    // The filter and sort criteria. After a null text the next Filter() or Sort() asks the user
    // (an expression editor over the columns; a list of sort columns with ascending/descending,
    // see dw_dialogs.h); cancelling leaves the criteria as they were and answers -1.
    int SetFilter(const String& expression);
    int SetSort(const String& criteria);
    // Save As with the file and format chosen by the user (text, CSV, HTML, Excel); 1, or -1 when
    // cancelled or failed. A failure keeps its reason for the caller to show (save_as_failure(),
    // empty after a cancel).
    int SaveAs();
    using dw::DataWindow::SaveAs;

    // ---- pages, preview and printing (dw_control_print.cpp) ---------------------------------------
    bool preview() const;
    // Preview: the next or previous page comes to the top; the page number shown (1-based), or
    // -1 when there is no page to go to. Normal view: one screen of rows down or up (within the row
    // for a form taller than the control); the current row stays; the row now shown at the top, -1
    // without rows.
    long ScrollNextPage();
    long ScrollPriorPage();
    // Prints every page of the range in the copies asked (Print.Page.Range, Print.Copies,
    // Print.Collate) on DataWindow.Printer, the default printer, or the PDF file of
    // Print.Filename; with `canceldialog` a dialog lets the person stop the job. 1, or -1 when not
    // everything was printed: no printer, a cancel, a file that cannot be written, a bad range,
    // margins that leave no room, a job the print server did not take. A printer is a queue of the
    // print server (the default one asked of the server as the job starts), whose state is asked
    // before anything is painted: a queue that takes no jobs is told at once, with no print event.
    // With `canceldialog` a server slow to answer the look-up shows the dialog at once
    // (正在连接打印服务器…), whose cancel ends the job before any event; a stopped queue is said in the
    // dialog as the job starts. The queue gets the whole document as one PDF once it is painted
    // (nothing when the job is cancelled), the dialog showing how far the sending has gone and able
    // to cancel it, and painting while a job is taken back; 1 means the server has taken it
    // (print_notice() says when it holds it). printend then counts the pages printed, 0 for a job
    // the server did not take. Without `canceldialog` the waits on the server hold the calling
    // thread, within the server's bounds, and run no events.
    // The job's events (printstart, printpage, what its progress display lets run) may change the
    // report: what printstart changes is laid out and printed; after that, a change that frees or
    // replaces what the pages point at (another data object, a nested report's definition, objects
    // created or destroyed, the rows of the report or of a nested report) ends the job before its
    // next page, -1, nothing sent, print_failure() 报表在打印时被修改，没有打印。 A property of an
    // object that is there (a text, a visibility) is printed from the next page on. The preview
    // shows its pages again once the job is over, the same page at the top, as far into it.
    // Asked for while another job runs (from its events), it prints nothing and answers -1: its job
    // would begin inside the other.
    int Print(bool canceldialog = true);
    // Why the last Print answered -1, in words for a clerk (the print server's reason where it
    // gave one; for a job it may still print, its words saying so); empty after a job that printed
    // or that the person cancelled.
    const std::string& print_failure() const { return print_failure_; }
    // Whether the last Print answered -1 because the person cancelled the job, the look-up of its
    // printer, its layout or its sending to the print server.
    bool print_cancelled() const { return print_cancelled_; }
    // Whether the last Print answered -1 for a job the print server may still print: it was
    // created, and neither its answer nor its take-back was heard (print_failure() names its queue
    // and number). Not a plain failure: a retry may print it twice.
    bool print_may_still_print() const { return print_may_still_print_; }
    // What the clerk is to be told of the last Print: for 1, that the print server took the job but
    // holds it (a stopped queue); after a cancel, that the server did not answer the take-back and
    // the job is taken back once it answers; "" when nothing.
    const std::string& print_notice() const { return print_notice_; }
    // The name of this control's print jobs on the print server, also the title of a PDF it
    // prints: DataWindow.Print.DocumentName where set, else the title of the window it is on,
    // else "quovane".
    virtual std::string print_job_name() const;
    // The printed pages, laid out again after the definition or the rows changed. The print job's
    // properties (printer, file, copies, range, collation) keep them: a print reads those as it
    // starts (dw::print_job).
    const dw::PrintDocument& print_document() const;
    // Preview: the 0-based page shown at the top.
    long preview_page() const;
    // The printer Describe("DataWindow.Printer") answers: the one set, else the default printer as
    // known without waiting on the print server (rt::default_printer; "" when none is known).
    std::string printer_name() const;
    // Paints one preview page as the preview shows it (for tests and grabs).
    void paint_preview(QPainter& p);

    // ---- events ---------------------------------------------------------------------------------
    virtual long constructor() { return 0; }
    virtual long clicked(long xpos, long ypos, long row, const DwObject& dwo);
    virtual long doubleclicked(long xpos, long ypos, long row, const DwObject& dwo);
    virtual long rbuttondown(long xpos, long ypos, long row, const DwObject& dwo);
    virtual long buttonclicked(long row, long actionreturncode, const DwObject& dwo);
    virtual long itemchanged(long row, const DwObject& dwo, const std::string& text);
    virtual long itemerror(long row, const DwObject& dwo, const std::string& text);
    virtual long itemfocuschanged(long row, const DwObject& dwo);
    virtual long rowfocuschanged(long currentrow);
    virtual long editchanged(long row, const DwObject& dwo, const std::string& text);
    virtual long scrollhorizontal(long scrollpos, int pane);
    virtual long dwnkey(KeyCode key, unsigned keyflags);
    virtual long dberror(long sqldbcode, const std::string& sqlerrtext, const std::string& sqlsyntax,
                         dw::Buffer buffer, long row);
    virtual long printstart(long pagesmax);
    virtual long printpage(long pagenumber, long copy);
    virtual long printend(long pagesprinted);
    const DwEventArgs& event_args() const;

    // ---- for the window runtime, print preview and tests ------------------------------------------
    // The person cancelled the long layout of the pages this control shows (its print preview, or
    // a composite's own view): it shows no page, and lays none out again until the report changes.
    // Called once the layout has unwound, from the event loop; the default does nothing. A window
    // whose view is these pages closes.
    virtual void layout_cancelled() {}
    // Raises constructor the first time it is called: for the controls of a window as it opens
    // (before its open event), else when the control is first shown.
    void construct();
    const dw::ScreenLayout& screen_layout() const;
    // The edit control of the current cell, or nullptr when none is shown.
    QWidget* edit_widget() const;
    // The DataWindow object of the current cell being edited (-1 when none).
    int edit_object() const { return edit_object_; }
    // The pixel point inside the viewport where an object stands on a row (its centre).
    std::optional<QPoint> object_point(std::string_view object, long row) const;
    // The object under a viewport pixel point.
    DwObject object_at(QPoint viewport_px, long* row) const;
    // Rows shown: first and last (0 when none).
    long top_row() const;
    long bottom_row() const;
    // Paints the visible region as the screen shows it (used by grab() and tests).
    void paint_region(QPainter& p);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class DwEditor;
    void install_hooks();
    // The filter, sort and Save As dialogs of this control, for a nested report of its report.
    void give_dialogs(dw::DataWindow& nested);
    void relayout() const;
    void sync_scrollbars();
    int scroll_page(int direction);
    // Lays out and repaints once the event loop runs again (changes come in bursts).
    void schedule_refresh();
    void refresh();
    void mouse_press(QMouseEvent* e);
    void mouse_release(QMouseEvent* e);
    void mouse_move(QMouseEvent* e);
    void mouse_double(QMouseEvent* e);
    dw::Hit hit_at(QPoint viewport_px) const;
    // True when a viewport point lies on the bottom-right grip of an object as shown on a row.
    bool on_corner(int object, long row, QPoint viewport_px) const;
    // The pointer for where the mouse is: the column-edge grip, a resizable corner, the object's
    // Pointer, else the arrow.
    void show_pointer(QPoint viewport_px);
    DwObject dwobject(int index) const;
    DwObject column_dwobject(int column) const;
    long fire(std::string_view name, DwEventArgs args);
    bool readonly() const;
    bool handle_key(int key, Qt::KeyboardModifiers mods);
    // Raises dwnkey; true when the script answered 1.
    bool raise_key(const QKeyEvent& e);
    // Current cell and editing.
    bool editable(int object, long row) const;
    std::vector<int> tab_order(long row) const;
    int object_of_column(int column) const;
    void begin_edit();
    void end_edit();
    void place_editor();
    void refresh_editor();
    // The edit control's text changed; a masked edit gives its mask's value of it too (nullopt
    // when the mask refuses the text).
    void editor_text_changed(const std::string& text, bool masked = false,
                             std::optional<Value> mask_value = {});
    // Accepts the pending edit before focus moves; false when the edit is refused.
    bool leave_cell();
    // A script's move to another cell: the pending edit is accepted first (a refused one stays
    // pending with its own cell).
    void accept_before_move(long row, int column);
    bool move_to(long row, int object);
    // The edit of `object` on `row` was filled with auto-skip on: on to the next column.
    void skip_from(int object, long row);
    // The user pressed a key or a button in the control, or took the focus away: a refusal may
    // be reported again.
    void user_acted() { refusal_reported_.reset(); }
    bool tab(bool back);
    void toggle_checkbox(long row, int object);
    void show_item_error(const std::string& text);
    // Preview and the composite's own view, both shown in pages (dw_control_print.cpp). Pages
    // laid out only in part are not shown: no pages then (and layout_cancelled follows when the
    // person cancelled them). A window that is closing shows none and has none laid out.
    bool paged_view() const;
    const dw::PrintDocument& shown_document() const;
    // The window this control lies in is closing.
    bool window_closing() const;
    // The composite's own view: its pages at the control's size.
    const dw::PrintDocument& screen_document() const;
    // Pages laid out by `paginate` with the progress hook it is handed: a long layout shows the
    // progress display with the pages laid out so far, which the person may cancel (noted in
    // layout_cancel_untold_), and a close of the window asked for meanwhile stops it (and is done
    // once the layout is over). No event may run within painting: there a long layout stops and
    // `postponed` is set, to be done again from the event loop. While another job runs nothing is
    // laid out (nullptr): the control is refreshed once the jobs are over.
    using Pagination = std::function<std::unique_ptr<dw::PrintDocument>(const dw::PageProgress&)>;
    std::unique_ptr<dw::PrintDocument> lay_out_pages(const Pagination& paginate, bool& postponed) const;
    int page_gap() const;
    void declare_print_events();
    void invalidate_pages();
    Units preview_units() const;
    int ruler_px() const;
    QSize page_px() const;
    long preview_step() const;  // one page and its gap, pixels
    void preview_sync_scrollbars();
    void preview_scroll(int x, long y);
    bool preview_event(QEvent* e);
    DwObject preview_object_at(QPoint viewport_px, long* row) const;
    void scroll_to_page(long index);

    Units units_;
    mutable dw::ScreenLayout layout_;
    std::unique_ptr<dw::RowValues> values_;
    std::vector<DwEventArgs> arg_stack_;  // arguments of the running events, innermost last
    std::unique_ptr<DwEditor> editor_;
    int edit_object_ = -1;
    long edit_row_ = 0;
    bool redraw_ = true;
    bool constructed_ = false;
    bool in_accept_ = false;
    // The refused text last reported (itemerror and the box), until the user acts again; while
    // it is reported; while the focus is moved away by code.
    std::optional<std::string> refusal_reported_;
    bool reporting_ = false;
    bool quiet_accept_ = false;
    bool moving_ = false;
    bool syncing_ = false;
    bool refresh_pending_ = false;
    bool rows_changed_ = false;
    // Mouse: a button object pressed, a grid column being resized, an object pressed that can be
    // moved or resized (dragged once the pointer has gone further than a click's play).
    int pressed_button_ = -1;
    long pressed_row_ = 0;
    bool clicking_ = false;                 // the clicked event of a press runs
    bool released_while_clicking_ = false;  // and the button was let go meanwhile
    int resizing_column_ = -1;
    int drag_object_ = -1;
    bool drag_resize_ = false;
    bool dragging_ = false;
    long drag_row_ = 0;
    QPoint drag_start_;
    QPoint drag_last_;
    // The pointer shown over the view: what it was made from ("" the arrow).
    std::string shown_pointer_;
    // While a mouse event of the view is handled: its point (the pointer as that event saw it).
    std::optional<QPoint> event_point_;
    // Whether `doc` can be printed; if not, says why in print_failure_ or print_cancelled_.
    bool printable(const dw::PrintDocument& doc);
    // How the last Print ended when it answered -1.
    std::string print_failure_;
    bool print_cancelled_ = false;
    bool print_may_still_print_ = false;
    std::string print_notice_;
    // Printed pages and the preview's scroll position (pixels). A print job shares the pages it
    // prints: they outlive a change of the report while it runs, and stay shown when none came.
    mutable std::shared_ptr<const dw::PrintDocument> pages_;
    mutable std::uint64_t pages_stamp_ = 0;
    mutable bool paginating_ = false;
    mutable bool pages_postponed_ = false;    // pages_ stopped within painting: to lay out again
    mutable bool layout_after_jobs_ = false;  // a refresh waits for the running jobs' end
    // The person cancelled the last layout, and layout_cancelled has not been called for it yet.
    mutable bool layout_cancel_untold_ = false;
    bool painting_ = false;
    mutable std::unique_ptr<dw::PrintDocument> screen_pages_;
    mutable bool screen_postponed_ = false;
    mutable std::uint64_t screen_stamp_ = 0;
    mutable QSize screen_size_;
    bool was_preview_ = false;
    int preview_x_ = 0;
    long preview_y_ = 0;
    // Where the preview is to be again once its pages are laid out anew (a zoom, the paper, a
    // property a print job's event sets): the page at the top and how far into it, out of the
    // page's step then (scaled to the new step). -1: nowhere kept.
    long keep_page_ = -1;
    long keep_offset_ = 0;
    long keep_step_ = 1;
    // Notes where the preview stands, for the pages laid out next (unless already noted).
    void keep_place();
};

}  // namespace rt
