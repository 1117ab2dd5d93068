// The program's end: from the opened frame to the process's exit. However the program is asked to
// end, the print jobs the clerk cancelled that the print server has not taken back yet are asked
// once more, and what is still left is told:
//   - the frame's close box, Alt+F4 or the menu close the frame; the event loop ends with 0;
//   - SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, `kill`, a terminal's Ctrl+C) close the frame
//     as its close box does, from the event loop: the windows' closequery runs as for the clerk,
//     and a close asked during a job waits for the job, a question or other modal box standing then
//     is answered first (the close waits for it and for the program's own event loop). A menu or
//     drop-down open as the signal comes is closed; one the clerk opens while the close waits (in
//     a print options window that stands, say) is the clerk's. A signal that comes while the first
//     is handled, or while the close it asked runs, changes nothing.
//     Once the end has run the program ends as the first signal ends a program; a close the
//     frame's closequery refused spends the signals: a later close by the clerk ends with 0. A
//     signal the program was started to ignore (a shell's background job, nohup) stays ignored;
//   - an exit() while the event loop or the end's take-back runs (Qt's own, when the X display
//     goes away) can show nothing: host/display_lost.h tells it and ends the program with
//     kExitDisplayLost, the jobs still asked once more and what is left said.
// The end's take-back is bounded by the print server's client (finish_take_backs: 6 s in all,
// kFinishTakeBacksMs); past half a second of it a box says 正在撤回打印任务…, whose 取消 stops the
// wait.
#pragma once

namespace rt {
class Window;
}  // namespace rt

namespace host {

class Context;

// How the program ended: the event loop's code, and the signal that asked the end (0 for none).
struct ProgramEnd {
    int code = 0;
    int signal = 0;
};

// Runs the program from its opened frame (launch) to its end, as above: the end's signals are
// caught while it runs, the event loop runs until the frame has closed, then the end's take-back
// runs (finish_printing). For main, which ends the process by the signal (end_by_signal) once its
// own objects are gone.
ProgramEnd run_program(Context& host, rt::Window& frame);

// What the last end's wait did once its box stood, for tests: how often the print server's client
// asked whether to wait on (every few hundredths of a second), and the box's steps meanwhile, each
// running the events, where the clerk's 取消 is seen.
struct EndWaitSteps {
    int asks = 0;
    int steps = 0;
};
EndWaitSteps last_end_wait();

// How often, so far in this process, a close a signal asked was tried again because something stood
// in its way (every 100 ms), for tests.
int close_retries_so_far();

// At the program's end: the print jobs the clerk cancelled whose take-back the print server has not
// answered yet are asked to go once more (finish_take_backs, within its bound); past a moment a box
// titled gvar.apptitle says 正在撤回打印任务… while the answers are awaited, and its 取消 stops the
// wait. Those that still could not be taken back are said on stderr and told in an exclamation box
// of the same title, with their queues and numbers.
void finish_printing(Context& host);

// Ends the process as `signal` does by default (stdout and stderr flushed first): a session
// manager, systemd or a shell sees the program ended by the signal it sent.
[[noreturn]] void end_by_signal(int signal);

}  // namespace host
